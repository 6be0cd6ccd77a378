// Atlas packing: the sorted face groups are placed mesh by mesh into texture pages with a
// splitting rectangle packer, all groups of one mesh in one page; the last page shrinks to the
// smallest power-of-two candidate that holds its groups, and every group's projected coordinates
// become texture coordinates.

#include "libvorrel/bsp/LightMapBase.h"

#include "olk/LogFacility.h"

#include <algorithm>
#include <cstdint>
#include <memory>

// Packs the face groups into texture pages and turns their projected coordinates into texture
// coordinates. AllocateTextures drives the work: after SortGroupsForPacking it offers the groups
// of one mesh to a page through Insert, takes them back with Remove when one does not fit, and
// moves on to the next page. Insert writes the position into the group itself, so a group's x and
// y belong to the last tree that took it. The nodes point to groups without owning them.
// MapToTexture has to wait until the page sizes are final, because it divides by them.
LightmapPackNode::~LightmapPackNode()
{
    Free(false);
}

void LightmapPackNode::Init(int x_, int y_, int width_, int height_)
{
    Free(false);
    x = x_;
    y = y_;
    width = width_;
    height = height_;
    usedArea = 0;
    maxFreeArea = width_ * height_;
    item = nullptr;
}

// The first test turns away a whole subtree by its size and its largest free leaf. A leaf larger
// than the group is cut so that the side with more room left over stays whole: in a free 64x64
// leaf a 20x30 group leaves 44 across and 34 down, so left becomes 20x64 and right 44x64. Left is
// then cut again into 20x30, an exact fit, and 20x34. A refused group leaves the tree unchanged.
bool LightmapPackNode::Insert(LightmapGroup* group)
{
    if (width < group->width || height < group->height || maxFreeArea < group->area)
        return false;
    if (left) {
        if (left->Insert(group) || right->Insert(group)) {
            usedArea = left->usedArea + right->usedArea;
            maxFreeArea = std::max(left->maxFreeArea, right->maxFreeArea);
            return true;
        }
        return false;
    }
    // A group of area 0 passes the maxFreeArea test even on a full leaf, so the item has to be
    // checked as well.
    if (item)
        return false;
    if (width == group->width && height == group->height) {
        item = group;
        group->x = x;
        group->y = y;
        usedArea = group->area;
        maxFreeArea = 0;
        return true;
    }
    left = new LightmapPackNode;
    right = new LightmapPackNode;
    if (height - group->height < width - group->width) {
        left->Init(x, y, group->width, height);
        right->Init(x + group->width, y, width - group->width, height);
    } else {
        left->Init(x, y, width, group->height);
        right->Init(x, y + group->height, width, height - group->height);
    }
    const bool inserted = left->Insert(group);
    usedArea = left->usedArea;
    maxFreeArea = std::max(left->maxFreeArea, right->maxFreeArea);
    return inserted;
}

// Insert overwrites x and y of each group it takes, so a call that returns false leaves some
// groups with positions in the target and the rest with their old ones.
bool LightmapPackNode::InsertTree(LightmapPackNode* target) const
{
    if (item && !target->Insert(item))
        return false;
    if (left && !left->InsertTree(target))
        return false;
    if (right && !right->InsertTree(target))
        return false;
    return true;
}

// The group that caused a split lies in the left half, and whatever the right half holds came
// later. Emptying the left half therefore drops the right half with it, so groups must be taken
// out in the order they went in. A later call for a group that was dropped this way finds nothing
// and returns false.
bool LightmapPackNode::Remove(const LightmapGroup* group)
{
    if (!left)
        return false;
    auto becomeEmptyLeaf = [this]() {
        Free(false);
        usedArea = 0;
        maxFreeArea = width * height;
    };
    if (left->item == group) {
        becomeEmptyLeaf();
        return true;
    }
    if (right->item == group) {
        right->Free(false);
        right->item = nullptr;
        right->usedArea = 0;
        right->maxFreeArea = right->width * right->height;
        usedArea = left->usedArea;
        maxFreeArea = std::max(left->maxFreeArea, right->maxFreeArea);
        return true;
    }
    if (left->Remove(group)) {
        if (!left->left && !left->item)
            becomeEmptyLeaf();
        else {
            usedArea = left->usedArea + right->usedArea;
            maxFreeArea = std::max(left->maxFreeArea, right->maxFreeArea);
        }
        return true;
    }
    if (right->Remove(group)) {
        usedArea = left->usedArea + right->usedArea;
        maxFreeArea = std::max(left->maxFreeArea, right->maxFreeArea);
        return true;
    }
    return false;
}

void LightmapPackNode::Free(bool freeSelf)
{
    delete left;
    delete right;
    left = nullptr;
    right = nullptr;
    item = nullptr;
    if (freeSelf)
        delete this;
}

// x and y count supersampled texels while the page size counts final ones, hence the division by
// size times supersample. The s / 2 is a margin of half a final texel. With supersample 3, scale
// 6, x 30 and a page 64 wide, a vertex 2 units from minU gets (1.5 + 12 + 30) / 192, about 0.227.
void LightmapGroup::MapToTexture(int width_, int height_, int supersample, float scale)
{
    const float s = static_cast<float>(supersample);
    for (LightmapGroupVertex& record : vertices) {
        record.u = (s / 2.0f + scale * (record.u - minU) + static_cast<float>(x)) / (static_cast<float>(width_) * s);
        record.v = (s / 2.0f + scale * (record.v - minV) + static_cast<float>(y)) / (static_cast<float>(height_) * s);
    }
}

void LightMapBase::AllocateTextures()
{
    SortGroupsForPacking();
    if (profiles.empty())
        SelectProfile("");
    LightmapProfile& profile = profiles[currentProfile];
    profile.textureIds.clear();

    const int ss = supersample;
    const int64_t pageArea = static_cast<int64_t>(ss) * ss * textureWidth * textureHeight;
    std::vector<std::unique_ptr<LightmapPackNode>> pages;
    std::vector<int32_t> openedFor;
    auto openPage = [&](int32_t mesh) {
        pages.push_back(std::make_unique<LightmapPackNode>());
        pages.back()->Init(0, 0, ss * textureWidth, ss * textureHeight);
        openedFor.push_back(mesh);
    };
    auto recordOf = [this](int32_t mesh) -> LightmapMeshRecord* {
        if (mesh < 0 || mesh >= static_cast<int32_t>(meshToLightmap.size()))
            return nullptr;
        const int32_t lm = meshToLightmap[mesh];
        return lm >= 0 && lm < static_cast<int32_t>(lightmapMeshes.size()) ? &lightmapMeshes[lm] : nullptr;
    };
    // A page is opened even when there are no groups, since the shrink step reads pages.back().
    openPage(groups.empty() ? -1 : groups[0]->mesh);

    size_t start = 0;
    while (start < groups.size()) {
        const int32_t mesh = groups[start]->mesh;
        size_t end = start;
        while (end < groups.size() && groups[end]->mesh == mesh)
            ++end;
        const int64_t meshArea = groups[start]->meshArea;
        size_t page = 0;
        bool placed = false;
        bool refused = false;
        while (!placed && !refused) {
            size_t chosen = pages.size();
            for (size_t p = page; p < pages.size(); ++p) {
                // Comparing the area of the whole mesh skips pages that could take the first group
                // but not all the others.
                if (pages[p]->usedArea + meshArea <= pageArea && pages[p]->Insert(groups[start].get())) {
                    chosen = p;
                    break;
                }
            }
            if (chosen == pages.size()) {
                openPage(mesh);
                if (!pages.back()->Insert(groups[start].get())) {
                    refused = true;
                    break;
                }
            }
            page = chosen;
            placed = true;
            for (size_t g = start + 1; g < end && placed; ++g) {
                if (pages[page]->Insert(groups[g].get()))
                    continue;
                for (size_t r = start; r < g; ++r)
                    pages[page]->Remove(groups[r].get());
                // Only a page opened for this mesh started out empty. A last page shared with
                // earlier meshes still leaves a new page to try.
                if (page + 1 == pages.size() && openedFor[page] == mesh) {
                    // Even an empty page does not hold this mesh: its groups would overlap others.
                    refused = true;
                } else {
                    page = page + 1;
                }
                placed = false;
            }
        }
        if (refused) {
            {
                olk::CAssertReturnScope scope;
                OLK_REPORT("lightmap: the groups of mesh %d do not fit into one %dx%d texture", mesh,
                           textureWidth, textureHeight);
            }
            if (pages.size() > 1 && openedFor.back() == mesh && pages.back()->usedArea == 0 && !pages.back()->left) {
                pages.pop_back();
                openedFor.pop_back();
            }
            if (LightmapMeshRecord* record = recordOf(mesh))
                record->textureIndex = -1;
        } else if (LightmapMeshRecord* record = recordOf(mesh)) {
            record->textureIndex = static_cast<int32_t>(page);
        }
        start = end;
    }

    // Shrink the last page to the first candidate of 32x32, 64x32, 64x64 ... that holds its groups.
    LightmapPackNode* last = pages.back().get();
    int lastWidth = textureWidth;
    int lastHeight = textureHeight;
    bool shrunk = false;
    bool failedTry = false;
    int w = 32, h = 32;
    for (int step = 0;; ++step) {
        if (static_cast<int64_t>(last->usedArea) <= static_cast<int64_t>(ss) * ss * w * h) {
            auto candidate = std::make_unique<LightmapPackNode>();
            candidate->Init(0, 0, ss * w, ss * h);
            if (last->InsertTree(candidate.get())) {
                // This frees the old tree, so last must not be used after it.
                pages.back() = std::move(candidate);
                lastWidth = w;
                lastHeight = h;
                shrunk = true;
                break;
            }
            failedTry = true;
        }
        if (step % 2 == 0)
            w *= 2;
        else
            h *= 2;
        // With maxTextureSize 256 the last size tried is 256x128; 256x256 ends the loop untested.
        if (w >= maxTextureSize && h >= maxTextureSize)
            break;
    }
    // The failed tries have moved some groups to positions in a smaller page, so the tree is
    // packed again at full size to overwrite them.
    if (!shrunk && failedTry) {
        auto fresh = std::make_unique<LightmapPackNode>();
        fresh->Init(0, 0, ss * textureWidth, ss * textureHeight);
        last->InsertTree(fresh.get());
        pages.back() = std::move(fresh);
    }

    for (size_t p = 0; p < pages.size(); ++p) {
        const bool isLast = p + 1 == pages.size();
        const int pw = isLast ? lastWidth : textureWidth;
        const int ph = isLast ? lastHeight : textureHeight;
        const std::string name = FormatTextureName(pw, ph, profile.name.c_str(), static_cast<int>(p));
        const int id = CreateLightmapImage(name.c_str(), pw, ph);
        // Ids are appended in page order, which is what lets a record's textureIndex, a page
        // number, index this list.
        profiles[currentProfile].textureIds.push_back(id);
    }
    textureCount = static_cast<int32_t>(pages.size());
    pages.clear();

    const float k = static_cast<float>(texelDensity) * static_cast<float>(ss) / worldScale;
    const std::vector<int32_t>& ids = profiles[currentProfile].textureIds;
    for (auto& group : groups) {
        int tw = textureWidth;
        int th = textureHeight;
        // Only a shrunk last page differs in size from the others, so only then is the size taken
        // from the image. Groups of a mesh without a texture are skipped here.
        if (shrunk) {
            const LightmapMeshRecord* record = recordOf(group->mesh);
            if (!record || record->textureIndex < 0 || record->textureIndex >= static_cast<int32_t>(ids.size()))
                continue;
            if (const LightmapImage* image = GetImage(ids[record->textureIndex])) {
                tw = image->width;
                th = image->height;
            }
        }
        group->MapToTexture(tw, th, ss, k);
    }
}
