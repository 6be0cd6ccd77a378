/*
 * Checks how a material list gives out ids, shares entries by name, reads and writes its text and
 * binary forms, and deletes what nobody holds. Slot n answers to the id -n - 2, so slot 0 with the
 * empty material is -2 and the first material added is -3. Texts go in through a loader, and the
 * result is compared by id, name and texture. What one list writes is read into fresh lists that
 * use the same texture manager.
 */
#include "libvorrel/render/materials/SimpleMaterialList.h"

#include "tests/libvorrel/render/ImageFixtures.h"
#include "libvorrel/core/Loader.h"
#include "libvorrel/core/MDSStream.h"
#include "libvorrel/render/images/TextureManager.h"

#include "tests/libvorrel/render/ResourceArchive.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <string>
#include <vector>

namespace {
// A 2 x 2 uncompressed true-colour TGA file of our own.
std::string WriteTinyTga(const std::string& dir, const std::string& name)
{
    // 18 header bytes and 2 x 2 pixels of 4 bytes make 34; the loop then clears the header, which
    // leaves 0x80 in the pixels alone.
    std::vector<uint8_t> bytes(18 + 2 * 2 * 4, 0x80);
    for (int i = 0; i < 18; ++i)
        bytes[i] = 0;
    bytes[2] = 2;     // uncompressed true colour
    bytes[12] = 2;    // width
    bytes[14] = 2;    // height
    bytes[16] = 32;   // bits per pixel
    bytes[17] = 8;    // alpha bits
    const std::string path = dir + "/" + name;
    fixtures::WriteFile(path, bytes);
    return path;
}

// Returns ReadList's result: 0 for a list read up to its closing keyword, -1 for a failure.
int ReadText(SimpleMaterialList& list, const std::string& text)
{
    TextLoader loader(text.c_str());
    return list.ReadList(loader);
}
}

TEST(SimpleMaterialList, FreshListHoldsTheEmptyMaterial)
{
    SimpleMaterialList list;
    const auto* entry = static_cast<const SimpleMaterialEntry*>(list.GetEntry(-2));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "empty material");
    EXPECT_EQ(entry->texture, -1);
    // FindByName answers with a slot index, not an id: 0 here, where GetEntry takes -2 for the
    // same entry.
    EXPECT_EQ(list.FindByName("empty material"), 0);
    EXPECT_EQ(list.GetEntry(-1), nullptr);
    EXPECT_EQ(list.GetEntry(5), nullptr);
    // The first id past the end: it stands for slot INITIAL_SLOTS, one after the last.
    EXPECT_EQ(list.GetEntry(-2 - SimpleMaterialList::INITIAL_SLOTS), nullptr);
    EXPECT_FALSE(list.AddRef(-1));
    EXPECT_FALSE(list.AddRef(7));
    EXPECT_FALSE(list.AddRef(-3));   // an empty slot
    EXPECT_FALSE(list.Release(0, true));
    // The empty material survives every way of deleting.
    EXPECT_TRUE(list.Release(-2, true));
    list.PurgeUnused();
    EXPECT_NE(list.GetEntry(-2), nullptr);
}

TEST(SimpleMaterialList, ReadsListsWithTexturesAndSharesNames)
{
    // Image files are read from the program's archive: the texture goes into one of our own.
    ResourceArchive archive;
    const std::string dir = fixtures::TempDir();
    std::ifstream tgaFile(WriteTinyTga(dir, "bark.tga"), std::ios::binary);
    // Stream buffer iterators copy raw bytes without skipping whitespace, which would damage the
    // image. The entry has the bare name that FILE_NAME uses below.
    archive.Write("bark.tga", std::string(std::istreambuf_iterator<char>(tgaFile), {}));
    const std::string tga = "bark.tga";
    // Declared before the lists that are given its address, so it is destroyed after them.
    TextureManager textures(false, false, 1);
    SimpleMaterialList list(&textures);
    const std::string text =
        "MATERIAL 0 \"wood\"\r\n"
        "  AMBIENT_COLOR 0.1 0.2 0.3 DIFFUSE_COLOR 1 1 1 SPECULAR_COLOR 0 0 0 SELF_ILLUM_COLOR 0 0 0\r\n"
        "  SPECULAR_LEVEL 0.5\r\n"
        "  TEXTURE 0 FILE_NAME \"" + tga + "\" U_WRAP V_WRAP END_OF_TEXTURE\r\n"
        "END_OF_MATERIAL\r\n"
        "MATERIAL 1 \"stone\" END_OF_MATERIAL\r\n"
        "MATERIAL 2 \"wood\" TEXTURE 0 FILE_NAME \"\" END_OF_TEXTURE END_OF_MATERIAL\r\n"
        "MATERIAL 3 \"empty material\" END_OF_MATERIAL\r\n"
        "END_OF_MATERIAL_LIST\r\n";
    ASSERT_EQ(ReadText(list, text), 0);
    // One id per MATERIAL block, in reading order: wood takes slot 1 (-3), stone slot 2 (-4), the
    // second wood gets -3 again and the empty material its fixed -2.
    EXPECT_EQ(list.GetLoadedIds(), (std::vector<int>{-3, -4, -3, -2}));
    const SimpleMaterialEntry* wood = list.GetMaterial(-3);
    ASSERT_NE(wood, nullptr);
    ASSERT_NE(wood->texture, -1);
    EXPECT_STREQ(textures.GetTextureName(wood->texture), tga.c_str());
    EXPECT_EQ(list.GetMaterial(-4)->texture, -1);

    // A material without texture asks for normals only; one with a texture for set 0 on unit 0.
    int flags = 0;
    int unitMap[16];
    for (int& unit : unitMap)
        unit = -1;
    std::vector<VertexAttribRequest> requests;
    EXPECT_EQ(list.BeginMaterial(-4, 0, flags, unitMap, requests), 0);
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(unitMap[0], -1);

    // Written out and read back into a new list: the same names and textures, ids as positions.
    std::vector<int> ids = {-4, -3, -4};
    MDSTextOutStream out(false);
    ASSERT_EQ(list.WriteList(out, ids), 0);
    // WriteList replaces the ids in place: stone is written first and becomes 0, wood becomes 1,
    // and the repeated stone is 0 again without a second block.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 0}));
    const std::string written(out.MemoryText(), out.MemoryTextLength());
    SimpleMaterialList copy(&textures);
    ASSERT_EQ(ReadText(copy, written), 0) << written;
    EXPECT_EQ(copy.GetLoadedIds(), (std::vector<int>{-3, -4}));
    EXPECT_EQ(copy.GetMaterial(-3)->name, "stone");
    EXPECT_EQ(copy.GetMaterial(-4)->name, "wood");
    ASSERT_NE(copy.GetMaterial(-4)->texture, -1);
    EXPECT_STREQ(textures.GetTextureName(copy.GetMaterial(-4)->texture), tga.c_str());

    // Binary form too.
    std::vector<int> binaryIds = {-3};
    MDSBinOutStream binary;
    ASSERT_EQ(list.WriteList(binary, binaryIds), 0);
    BinLoader loader(binary.MemoryData(), binary.MemoryDataLength());
    SimpleMaterialList fromBinary(&textures);
    ASSERT_EQ(fromBinary.ReadList(loader), 0);
    EXPECT_EQ(fromBinary.GetMaterial(-3)->name, "wood");

    // Completing the list deletes what nothing took, never the empty material.
    ASSERT_TRUE(list.AddRef(-4));
    EXPECT_TRUE(list.EndOfList());
    EXPECT_TRUE(list.GetLoadedIds().empty());
    EXPECT_EQ(list.GetMaterial(-3), nullptr);
    EXPECT_NE(list.GetMaterial(-4), nullptr);
    EXPECT_NE(list.GetMaterial(-2), nullptr);
    EXPECT_FALSE(list.EndOfList());
    // Releasing to zero with deletion frees the slot for the next material.
    EXPECT_TRUE(list.Release(-4, true));
    EXPECT_EQ(list.GetMaterial(-4), nullptr);
    // Slots 1 and 2 are both empty by now, and the lower one is filled first: -1 - 2 = -3.
    EXPECT_EQ(list.AddMaterial("moss", ""), -3);
}

TEST(SimpleMaterialList, MalformedListsFailAndKeepWhatWasRead)
{
    struct Case { const char* name; const char* text; size_t loaded; };
    // The last field counts the materials closed by END_OF_MATERIAL before the error: in the
    // second case a is complete and b is not, so 1 stays in the list although ReadList returns -1.
    const Case cases[] = {
        {"end of input", "MATERIAL 0 \"a\" END_OF_MATERIAL", 1},
        {"unknown keyword in a material", "MATERIAL 0 \"a\" END_OF_MATERIAL MATERIAL 1 \"b\" BLEND END_OF_MATERIAL", 1},
        {"unknown keyword in a texture", "MATERIAL 0 \"a\" TEXTURE 0 AMBIENT_COLOR 1 1 1 END_OF_TEXTURE", 0},
        {"end of input in a texture", "MATERIAL 0 \"a\" TEXTURE 0 FILE_NAME \"\"", 0},
        {"list of something else", "END_OF_MATERIAL", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleMaterialList list;
        EXPECT_EQ(ReadText(list, c.text), -1);
        EXPECT_EQ(list.GetLoadedIds().size(), c.loaded);
    }
}

TEST(SimpleMaterialList, GrowsByTenUpToThreeThousandSlots)
{
    SimpleMaterialList list;
    EXPECT_EQ(list.GetSlotCount(), SimpleMaterialList::INITIAL_SLOTS);
    // Slot 0 is taken from the start, so INITIAL_SLOTS - 1 additions fill the list without making
    // it grow.
    for (int i = 1; i < SimpleMaterialList::INITIAL_SLOTS; ++i)
        ASSERT_EQ(list.AddMaterial(("m" + std::to_string(i)).c_str(), ""), -i - 2);
    EXPECT_EQ(list.AddMaterial("one more", ""), -SimpleMaterialList::INITIAL_SLOTS - 2);
    EXPECT_EQ(list.GetSlotCount(), SimpleMaterialList::INITIAL_SLOTS + 10);
    for (int i = SimpleMaterialList::INITIAL_SLOTS + 1; i < SimpleMaterialList::MAX_SLOTS; ++i)
        ASSERT_EQ(list.AddMaterial(("m" + std::to_string(i)).c_str(), ""), -i - 2);
    EXPECT_EQ(list.GetSlotCount(), SimpleMaterialList::MAX_SLOTS);
    // The last slot is MAX_SLOTS - 1, so its id is -(MAX_SLOTS - 1) - 2, which is -3001 for 3,000
    // slots.
    EXPECT_NE(list.GetMaterial(-SimpleMaterialList::MAX_SLOTS - 1), nullptr);   // the 3,000th slot
    EXPECT_EQ(list.AddMaterial("no room", ""), -1);
    EXPECT_EQ(list.GetSlotCount(), SimpleMaterialList::MAX_SLOTS);
    // A known name needs no free slot, so the full list still finds m7 in slot 7: -7 - 2 = -9.
    EXPECT_EQ(list.AddMaterial("m7", ""), -9);   // existing names still answer
}
