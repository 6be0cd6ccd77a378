// The last loading step of the models placed in areas: the sets of the chosen component tree, or
// of a saved scene's AREAS block, are shown and instantiated.

#include "game/map/areas/CAreaModelSet.h"
#include "game/map/generator/CSceneGenerator.h"
#include "libvorrel/core/KeywordTable.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/scene/uscene/UScene.h"

namespace {

// Gathers area model sets into one list of plain pointers, then shows and instantiates them in a
// single pass. A generated scene takes the sets from its components by walking the selected tree;
// a saved scene parses them from a text block and attaches them to nodes found by stream id. The
// scene nodes must therefore exist before CreateAreaModels runs.
enum AreasKeyword { AK_AREAS = 1, AK_STREAM_ID, AK_FILE_NAME, AK_AREA_BEGIN, AK_END_OF_AREA, AK_END_OF_AREAS };

KeywordTable& AreasKeywords()
{
    static KeywordTable table{{AK_AREAS, "AREAS"},           {AK_STREAM_ID, "STREAM_ID"},
                              {AK_FILE_NAME, "FILE_NAME"},   {AK_AREA_BEGIN, "AREA_BEGIN"},
                              {AK_END_OF_AREA, "END_OF_AREA"}, {AK_END_OF_AREAS, "END_OF_AREAS"}};
    return table;
}

} // namespace

// Visits the node before its children. Sets without a placement are left out, and an empty slot,
// whose chosen child is null, ends at the check on entry.
void CSceneGenerator::CollectAreaModelSets(CComponentNode* node, std::vector<CAreaModelSet*>& list,
                                           bool allCandidates) const
{
    if (!node)
        return;
    if (node->component)
        for (auto& set : node->component->areaModelSets)
            if (set->IsPlaced())
                list.push_back(set.get());
    for (int i = 0; i < node->SlotCount(); ++i) {
        if (allCandidates) {
            for (auto& candidate : node->slotChildren[size_t(i)])
                CollectAreaModelSets(candidate.get(), list, allCandidates);
        } else {
            CollectAreaModelSets(node->ChosenChild(i), list, allCandidates);
        }
    }
}

void CSceneGenerator::ShowAndInstantiate(const std::vector<CAreaModelSet*>& list)
{
    for (CAreaModelSet* set : list) {
        set->Show(true);
        set->Instantiate();
    }
}

void CSceneGenerator::CreateAreaModels(UScene* scene, bool allCandidates)
{
    std::vector<CAreaModelSet*> list;
    // Keeps the sets made in saved mode alive until ShowAndInstantiate is done, as the list holds
    // bare pointers; in generated mode the components own the sets and this stays empty.
    std::vector<std::unique_ptr<CAreaModelSet>> owned;
    if (savedMode) {
        olk::CAssertReturnScope returning;
        std::unique_ptr<Loader> loader(OpenLoader(nullptr, sceneConfig.limitsAndAreasFile.c_str()));
        if (!loader)
            return;
        // The limits stand before the AREAS block in the same file, so this read also moves the
        // loader to the block.
        cameraLimits.Read(*loader);
        loader->SetKeywordTable(AreasKeywords());
        if (loader->ReadKeyword() == AK_AREAS) {
            int streamId = 0;
            olk::CAString fileName;
            // Unknown words are passed over; the end of the input ends the block.
            for (bool going = true; going;) {
                switch (loader->ReadKeyword()) {
                case AK_STREAM_ID: streamId = loader->ReadInt(); break;
                case AK_FILE_NAME: {
                    const char* text = loader->ReadToken();
                    fileName = text ? text : "";
                    break;
                }
                case AK_AREA_BEGIN:
                    // Clearing both values keeps an area that lacks a STREAM_ID or FILE_NAME line
                    // from taking over those of the area before it.
                    streamId = 0;
                    fileName.Clear();
                    break;
                case AK_END_OF_AREA: {
                    // An area takes effect at its end word, when both values are known. An unknown
                    // id, a null scene or an absent file skips that area and parsing goes on.
                    SceneNode* node = scene ? scene->FindNodeEntry(streamId) : nullptr;
                    if (node && ArchiveFileExists(fileName.c_str())) {
                        auto set = std::make_unique<CAreaModelSet>();
                        set->LoadFile(nullptr, fileName.c_str(), 2);
                        set->Attach(node, scene, true);
                        list.push_back(set.get());
                        owned.push_back(std::move(set));
                    }
                    break;
                }
                case AK_END_OF_AREAS: going = false; break;
                case -1:
                    if (loader->Eof())
                        going = false;
                    break;
                default: break;
                }
            }
        }
    } else {
        if (trees.empty())
            return;
        CollectAreaModelSets(GetSelectedRoot(), list, allCandidates);
    }
    ShowAndInstantiate(list);
}
