// The incremental loader: one record per call behind the Loading page, then the start page.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "common/Vector.h"
#include "interface/DialogItemState.h"
#include "interface/DialogPage.h"
#include "interface/DialogSlider.h"
#include "render/Fnt.h"
#include "render/SplashImage.h"
#include "render/Sprite.h"
#include "sound/SoundFile.h"
#include "support/LoaderTestSupport.h"
#include "support/TempFolder.h"
#include "tools/writer/ResourceRecordWriter.h"

using loadertest::CBackEndHarness;
using loadertest::FilledChild;
using loadertest::Page;
using loadertest::Popup;
using loadertest::ShownPopups;

namespace
{
// Files are written at the writer's current version unless a test needs an older record layout,
// which it then passes to both the harness and the writer.
constexpr uint32_t kVersion = CInterfaceFileWriter::kCurrentVersion;

// Looks up the Loading page by name and returns its first child bound to the loader channel
// address, or null when there is no such page or child. The cast relies on that child being a
// slider.
CDialogSlider* ProgressBar(CAbstractDialogSystem* system)
{
    CDialogPage* loading = system->GetPageObject(system->FindPageByName("Loading"));
    for (int32_t i = 0; loading && i < loading->GetChildCount(); i++)
    {
        if (loading->GetChild(i)->IsBoundTo(kLoaderChannelAddress))
            return static_cast<CDialogSlider*>(loading->GetChild(i));
    }
    return nullptr;
}

// Gives the text of the bar's first state, or an empty string when there is no bar or no text.
// Tests can therefore call it after any LoadNext without checking for null.
std::u16string BarText(CAbstractDialogSystem* system)
{
    CDialogSlider* bar = ProgressBar(system);
    const char16_t* text = bar ? bar->GetStateAt(0)->m_text : nullptr;
    return text ? std::u16string(text) : std::u16string();
}

// Builds `count` pages named P0, P1 and so on, each filled with 0x000000FF. The names go into the
// caller's vector, which is cleared first, and each page is built from one name's c_str().
std::vector<PageRecordWriter::PageRecord> NumberedPages(int count, std::vector<std::string>& names)
{
    names.clear();
    for (int i = 0; i < count; i++)
        names.push_back("P" + std::to_string(i));
    // The pages are built only after every name has been pushed. A push_back that reallocates
    // moves the strings, and the c_str() pointers of short strings move with them, so building
    // each page inside the first loop could leave earlier pages pointing at old storage.
    std::vector<PageRecordWriter::PageRecord> pages;
    for (const auto& name : names)
        pages.push_back(Page(name.c_str(), 0x000000FF));
    return pages;
}

// Each test gets a fresh harness. The assertion in SetUp ends the test before its body runs when
// the back end could not be made ready.
class Loader : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_harness.Ready()); }
    CGDIDialogSystem* System() { return m_harness.System(); }
    CBackEndHarness m_harness;
};

TEST_F(Loader, AFileWithEmptySectionsShowsTheStartPageAtTheFirstCall)
{
    // Every section is empty, so nothing has to be read between Begin and the call that ends
    // loading.
    m_harness.Begin(
        loadertest::RecordBytes(kVersion, [](CInterfaceFileWriter& w) { w.PutEmptyResources("Home"); }));
    // Begin shows the Loading page straight away, before the first LoadNext.
    EXPECT_STREQ("Loading", m_harness.CurrentPageName());
    // LoadAll counts the final call that returns false as well, so a file with no records needs
    // exactly one call.
    EXPECT_EQ(1, m_harness.LoadAll());
    // The start page names no page: the Loading page has left the history all the same.
    EXPECT_EQ(nullptr, System()->GetCurrentPage());
    EXPECT_EQ(-1, System()->GetHistoryIndex());
    EXPECT_STREQ("Home", System()->GetStartPageName());
}

// Start-up names, one image, one page and two popups. The popups are written as Clock, then Menu,
// which is the reverse of the start-up list.
TEST_F(Loader, EachCallReadsOneRecordAndTheCallAfterTheLastShowsTheInterface)
{
    m_harness.Begin(loadertest::RecordBytes(
        kVersion,
        [](CInterfaceFileWriter& w)
        {
            // The empty middle name costs a record but is not kept, as the start-up count of 2
            // below shows.
            w.PutResourceStart(0, "Home", {"Menu", "", "Clock"});
            w.PutCount(1);
            ResourceRecordWriter::PutImage(
                w, 5, "logo", 240, 96,
                std::vector<uint8_t>(SplashImage::PngBytes(),
                                     SplashImage::PngBytes() + SplashImage::PngSize()));
            // Empty second image section, empty fonts and empty sounds, in that order. The page
            // count follows them.
            w.PutCount(0);
            w.PutCount(0);
            w.PutCount(0);
            w.PutCount(1);
            PageRecordWriter::PutPage(w, Page("Home", 0x000000FF));
            w.PutCount(2);
            PageRecordWriter::PutPopup(w, Popup("Clock", nullptr, 0, 0, 10, 10, 0x000000FF));
            PageRecordWriter::PutPopup(w, Popup("Menu", nullptr, 0, 0, 10, 10, 0x000000FF));
        }));
    // Three start-up names (the empty one adds nothing), an image, a page and two popups.
    EXPECT_EQ(7 + 1, m_harness.LoadAll());
    EXPECT_STREQ("Home", m_harness.CurrentPageName());
    // The popups are shown in start-up list order (Menu, then Clock), not in the order their
    // records were written.
    EXPECT_EQ((std::vector<std::string>{"Menu", "Clock"}), ShownPopups(System(), "Home"));
    EXPECT_EQ(2, System()->GetStartupPopups()->GetCount());
    CSprite* logo = System()->FindImage(5);
    ASSERT_NE(nullptr, logo);
    EXPECT_STREQ("logo", logo->GetName());
    EXPECT_EQ(240, logo->GetWidth());
    // Nothing is left unread in the stream, so every count matched the records that followed it.
    EXPECT_EQ(0, m_harness.Stream()->Pending());
}

// The writer cuts a start-up list longer than its 16-bit count, names and all, so that the
// sections after it are read from the right place.
TEST_F(Loader, WriterCutsAnOverlongStartupPopupList)
{
    m_harness.Begin(loadertest::RecordBytes(
        kVersion,
        [](CInterfaceFileWriter& w)
        {
            // 0x10001 names, one more than a 16-bit count can hold. The writer keeps indexes 0 to
            // 0xFFFE, so Menu is the last name written.
            std::vector<const char*> names(0x10001, "");
            names[0xFFFE] = "Menu";
            names[0xFFFF] = "Clock"; // one beyond the count: not written
            w.PutResourceStart(0, "Home", names);
            w.PutCount(0);
            w.PutCount(0);
            w.PutCount(0);
            w.PutCount(0);
            w.PutCount(1);
            PageRecordWriter::PutPage(w, Page("Home", 0x000000FF));
            w.PutCount(2);
            PageRecordWriter::PutPopup(w, Popup("Clock", nullptr, 0, 0, 10, 10, 0x000000FF));
            PageRecordWriter::PutPopup(w, Popup("Menu", nullptr, 0, 0, 10, 10, 0x000000FF));
        }));
    m_harness.LoadAll();
    EXPECT_STREQ("Home", m_harness.CurrentPageName());
    // Only Menu survives. Clock was cut, and the 0xFFFE empty names add nothing.
    EXPECT_EQ((std::vector<std::string>{"Menu"}), ShownPopups(System(), "Home"));
    EXPECT_EQ(0, m_harness.Stream()->Pending());
}

TEST_F(Loader, TheProgressBarCountsToTheRecordTotalAndStopsThere)
{
    std::vector<std::string> names;
    // The bar total is the second argument, 10, while there are 15 page records. The total and the
    // record count are independent here.
    m_harness.Begin(loadertest::Interface(kVersion, 10, "P0", {}, NumberedPages(15, names), {}));
    CDialogSlider* bar = ProgressBar(System());
    ASSERT_NE(nullptr, bar);
    EXPECT_EQ(10, bar->GetHigh());
    std::vector<int> seen;
    // The bar value is recorded after each call that returns true, then once more after the call
    // that ends loading: 16 values in all.
    while (System()->LoadNext())
        seen.push_back(static_cast<int>(bar->GetValue()));
    seen.push_back(static_cast<int>(bar->GetValue()));
    // After call n the bar shows n - 1, held at the total. Calls 1 to 10 give 0 to 9, and call 11
    // and every call after it, including the final one, give 10.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10, 10, 10, 10}), seen);
    EXPECT_EQ(10, System()->GetProgress());
    EXPECT_STREQ("P0", m_harness.CurrentPageName());
}

TEST_F(Loader, TheStepTextFollowsTheSectionsBeingRead)
{
    m_harness.Begin(loadertest::Interface(kVersion, 4, "Home", {}, {Page("Home", 0x000000FF)},
                                          {Popup("Pop", nullptr, 0, 0, 10, 10, 0x000000FF)}));
    std::vector<std::u16string> texts;
    // The flag starts true so the text is read after every call, including the last one, which
    // returns false.
    bool more = true;
    while (more)
    {
        more = System()->LoadNext();
        texts.push_back(BarText(System()));
    }
    // One page and one popup give three calls. The page call leaves Load pages, the popup call
    // leaves Load popups, and the ending call leaves the text as it was.
    EXPECT_EQ((std::vector<std::u16string>{u"Load pages", u"Load popups", u"Load popups"}), texts);
}

// One file version and the number of sounds a file of that version adds to the list.
struct VersionCase
{
    uint32_t version;
    int expectedSounds; // loaded from the file (the click sound is not counted)
};

class LoaderVersions : public ::testing::TestWithParam<VersionCase>
{
};

TEST_P(LoaderVersions, TheSoundsSectionExistsOnlyAbove0x10500)
{
    // The harness is built for the same version the writer uses, so the loader expects the same
    // layout the file has.
    CBackEndHarness harness(640, 480, GetParam().version);
    ASSERT_TRUE(harness.Ready());
    // The list already holds sounds before any file is loaded, so the checks below count from this
    // starting point.
    int32_t before = harness.System()->GetSounds()->GetCount();
    harness.Begin(loadertest::RecordBytes(
        GetParam().version,
        [](CInterfaceFileWriter& w)
        {
            w.PutResourceStart(0, "Home");
            w.PutCount(0);
            w.PutCount(0);
            w.PutCount(0);
            // The writer adds the sounds section only when its version has one. The loader must
            // skip it for the same versions, or the page count would be read from the wrong place.
            if (w.HasSoundsSection())
            {
                w.PutCount(2);
                ResourceRecordWriter::PutSound(w, 42, ResourceRecordWriter::ToneWave(22050, 50, 440.0));
                // Not a sound: dropped, and loading goes on.
                ResourceRecordWriter::PutSound(w, 43, std::vector<uint8_t>(64, 0x55));
            }
            w.PutCount(1);
            PageRecordWriter::PutPage(w, Page("Home", 0x000000FF));
            w.PutCount(0);
        }));
    harness.LoadAll();
    EXPECT_STREQ("Home", harness.CurrentPageName());
    CVector* sounds = harness.System()->GetSounds();
    // At 0x10501 only the tone is added; the 64-byte record of 0x55 is dropped. At 0x10500 nothing
    // is added, yet Home is still reached.
    ASSERT_EQ(before + GetParam().expectedSounds, sounds->GetCount());
    if (GetParam().expectedSounds)
    {
        // The loaded sound is appended after the sounds that were already there, so it sits at
        // index `before`.
        EXPECT_EQ(42u, sounds->Get<CSoundFile>(before)->GetId());
    }
}

// The two versions on either side of the test name's boundary: 0x10500 writes no sounds section,
// and 0x10501 writes one with a single valid sound.
INSTANTIATE_TEST_SUITE_P(Versions, LoaderVersions,
                         ::testing::Values(VersionCase{0x10500, 0}, VersionCase{0x10501, 1}));

// Group names are stored once, in order of first appearance. Each popup keeps a 1-based index into
// that list, and 0 means no group.
TEST_F(Loader, AGroupNameSharedByPopupsIsStoredOnce)
{
    m_harness.Begin(
        loadertest::Interface(kVersion, 0, "Home", {}, {Page("Home", 0x000000FF)},
                              {Popup("A", "Rooms", 0, 0, 10, 10, 0), Popup("B", "Rooms", 0, 0, 10, 10, 0),
                               Popup("C", nullptr, 0, 0, 10, 10, 0), Popup("D", "Lights", 0, 0, 10, 10, 0),
                               Popup("E", "Rooms", 0, 0, 10, 10, 0)}));
    m_harness.LoadAll();
    CVector* groups = System()->GetPopupGroups();
    ASSERT_EQ(2, groups->GetCount());
    EXPECT_STREQ("Rooms", groups->Get<const char>(0));
    EXPECT_STREQ("Lights", groups->Get<const char>(1));
    std::vector<int32_t> numbers;
    for (const char* name : {"A", "B", "C", "D", "E"})
        numbers.push_back(System()->GetPopupObject(System()->FindPopupByName(name))->GetGroup());
    // Worked through: A and B are Rooms (1), C has no group (0), D is Lights (2, the second
    // distinct name), and E is Rooms again (1).
    EXPECT_EQ((std::vector<int32_t>{1, 1, 0, 2, 1}), numbers);
}

TEST_F(Loader, TheLoadingPagePlacesTheSplashAndTheBarInTheDesignArea)
{
    // Bar total 10, start page Home, no pages or popups. Only the Loading page built by Begin is
    // checked.
    m_harness.Begin(loadertest::Interface(kVersion, 10, "Home", {}, {}, {}));
    // Page 1 is the Loading page built by Begin.
    CDialogPage* loading = System()->GetPageObject(1);
    ASSERT_NE(nullptr, loading);
    // The children are the splash picture first and the bar second.
    ASSERT_EQ(2, loading->GetChildCount());
    CDialogItem* splash = loading->GetChild(0);
    // The picture is a plain button: one black state showing the splash image centred.
    EXPECT_EQ(ItemKindButton, splash->GetKind());
    ASSERT_EQ(1, splash->GetStateCount());
    EXPECT_EQ(0x000000FFu, splash->GetStateAt(0)->m_fillColor);
    EXPECT_EQ(255, splash->GetStateAt(0)->m_opacity);
    EXPECT_EQ(System()->FindImage(CAbstractDialogSystem::kSplashImageId), splash->GetStateAt(0)->m_bitmap);
    // The harness surface is 640 wide, so the 240-wide splash centred on it starts at (640 - 240)
    // / 2 = 200.
    EXPECT_EQ(200, splash->m_loadedRect.x);
    // The block of splash height 96 plus 40 is centred vertically: (480 - 96 - 40) / 2 = 172.
    EXPECT_EQ((480 - 96 - 40) / 2, splash->m_loadedRect.y);
    CDialogItem* bar = loading->GetChild(1);
    EXPECT_EQ(200, bar->m_loadedRect.x);
    // The bar starts 30 below the splash's bottom edge: 172 + 96 + 30 = 298. It is as wide as the
    // splash and starts at the same x.
    EXPECT_EQ((480 - 96 - 40) / 2 + 96 + 30, bar->m_loadedRect.y);
    EXPECT_EQ(240, bar->m_loadedRect.width);
    EXPECT_EQ(kLoadingBorder, bar->GetStateAt(0)->m_border);

    // What reaches the surface: the black page, the splash picture and the bar's track.
    m_harness.Flush();
    EXPECT_EQ(0x000000u, m_harness.Pixel(5, 5));
    // This pixel lies 2 in from the splash's left edge, within its rows.
    EXPECT_EQ(0x1E9DC0u, m_harness.Pixel(200 + 2, 172 + 40)) << "the splash picture's frame";
    // Point (320, 313) is the middle of the bar's width, 15 rows below its top.
    EXPECT_EQ(0x1E9DC0u, m_harness.Pixel(200 + 120, 298 + 15)) << "the empty track";

    // Half way: the fill covers the left half of the bar.
    static_cast<CDialogSlider*>(bar)->SetValue(5.0f);
    m_harness.Flush();
    // With value 5 of 10, x 260 (a quarter of the way across) is filled and x 380 (three quarters
    // across) is still track.
    EXPECT_EQ(0x5C5D6Du, m_harness.Pixel(200 + 60, 298 + 15));
    EXPECT_EQ(0x1E9DC0u, m_harness.Pixel(200 + 180, 298 + 15));
    // Values beyond the total are held at the total.
    static_cast<CDialogSlider*>(bar)->SetValue(1e30f);
    // SetValue holds the value within 0 to the bar's high value of 10, for very large and for
    // negative inputs alike.
    EXPECT_EQ(10.0f, bar->GetValue());
    static_cast<CDialogSlider*>(bar)->SetValue(-3.0f);
    EXPECT_EQ(0.0f, bar->GetValue());
}

TEST(LoaderWithoutSplash, TheBarMovesUpToWhereThePictureWouldBe)
{
    // No file is begun; the Loading page is built directly, and with no splash image it has only
    // the bar.
    CBackEndHarness harness(640, 480);
    ASSERT_TRUE(harness.Ready());
    harness.System()->BuildLoadingPage();
    CDialogPage* loading = harness.System()->GetPageObject(1);
    ASSERT_EQ(1, loading->GetChildCount());
    // The same layout as with a splash, with the splash height taken out: (480 - 40) / 2 + 30 =
    // 250.
    EXPECT_EQ((480 - 40) / 2 + 30, loading->GetChild(0)->m_loadedRect.y);
}

// Damaged files: loading stops at the record that cannot be read or skipped and shows what came
// before it.
struct DamageCase
{
    // Label printed with each failed expectation.
    const char* what;
    // Writes the whole file for the case.
    void (*write)(CInterfaceFileWriter& w);
    int expectedPages; // besides the Loading page
    int expectedPopups;
    // Name of the page shown once loading ends; empty when no page was shown.
    const char* expectedCurrent;
};

// Writes one image, one entry in the second image section, no fonts or sounds, pages Home and
// Other, and one popup. The three arguments let a single record be made unreadable.
void TwoPagesOnePopup(CInterfaceFileWriter& w, uint8_t secondChildType, uint8_t imageKind, uint8_t iconKind)
{
    w.PutResourceStart(0, "Home");
    std::vector<uint8_t> picture(SplashImage::PngBytes(), SplashImage::PngBytes() + SplashImage::PngSize());
    w.PutCount(1);
    ResourceRecordWriter::PutImage(w, 1, "img", 240, 96, picture, imageKind);
    w.PutCount(1);
    ResourceRecordWriter::PutImage(w, 2, "ico", 240, 96, picture, iconKind);
    w.PutCount(0);
    w.PutCount(0);
    w.PutCount(2);
    PageRecordWriter::PutPage(w, Page("Home", 0x000000FF, {FilledChild("a", 0, 0, 5, 5, 0xFFFFFFFF)}));
    // Only child b on page Other gets the case's type. Child a on Home and child c on Other stay
    // as written.
    auto odd = FilledChild("b", 0, 0, 5, 5, 0xFFFFFFFF);
    odd.type = secondChildType;
    PageRecordWriter::PutPage(w, Page("Other", 0x000000FF, {FilledChild("c", 0, 0, 5, 5, 0xFFFFFFFF), odd}));
    w.PutCount(1);
    PageRecordWriter::PutPopup(w, Popup("Pop", nullptr, 0, 0, 10, 10, 0x000000FF));
}

class DamagedFiles : public ::testing::TestWithParam<DamageCase>
{
};

TEST_P(DamagedFiles, EndLoadingAtTheBadRecord)
{
    CBackEndHarness harness;
    ASSERT_TRUE(harness.Ready());
    harness.Begin(loadertest::RecordBytes(kVersion, GetParam().write));
    harness.LoadAll(1000);
    // The page list also holds the Loading page, hence the + 1.
    EXPECT_EQ(GetParam().expectedPages + 1, harness.System()->GetPages()->GetCount()) << GetParam().what;
    EXPECT_EQ(GetParam().expectedPopups, harness.System()->GetPopups()->GetCount()) << GetParam().what;
    EXPECT_STREQ(GetParam().expectedCurrent, harness.CurrentPageName()) << GetParam().what;
    // Loading is over for good.
    EXPECT_FALSE(harness.System()->LoadNext());
}

// Types 0, 1, 1 give an unbroken file with both pages and the popup. Child type 9 keeps both pages
// but loses the popup after them. Image kind 3 or icon kind 2 stop loading before any page, so no
// page is shown and the current name is empty.
INSTANTIATE_TEST_SUITE_P(
    Records, DamagedFiles,
    ::testing::Values(
        DamageCase{"sound", [](CInterfaceFileWriter& w) { TwoPagesOnePopup(w, 0, 1, 1); }, 2, 1, "Home"},
        DamageCase{"child of an unknown type", [](CInterfaceFileWriter& w) { TwoPagesOnePopup(w, 9, 1, 1); },
                   2, 0, "Home"},
        DamageCase{"image of an unknown kind", [](CInterfaceFileWriter& w) { TwoPagesOnePopup(w, 0, 3, 1); },
                   0, 0, ""},
        DamageCase{"dynamic icon", [](CInterfaceFileWriter& w) { TwoPagesOnePopup(w, 0, 1, 2); }, 0, 0, ""}));

// Font records carry their file from version 0x10400 on; older ones name a file.
TEST(LoaderFonts, RecordsOfBothLayoutsAreReadWhole)
{
    // The test cannot run without this font file; the assertion below ends it when the read
    // returns nothing.
    auto font =
        ResourceRecordWriter::ReadFile("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf");
    ASSERT_FALSE(font.empty());
    // 0x10400 writes the font file inside the record; 0x103FF writes the older record layout by
    // hand.
    for (uint32_t version : {0x10400u, 0x103FFu})
    {
        CBackEndHarness harness(640, 480, version);
        ASSERT_TRUE(harness.Ready());
        harness.Begin(loadertest::RecordBytes(version,
                                              [&](CInterfaceFileWriter& w)
                                              {
                                                  w.PutResourceStart(0, "Home");
                                                  w.PutCount(0);
                                                  w.PutCount(0);
                                                  w.PutCount(1);
                                                  if (version > 0x103FF)
                                                  {
                                                      ResourceRecordWriter::PutFont(w, 33, "Liberation Sans",
                                                                                    20, font);
                                                  }
                                                  else
                                                  {
                                                      // The older record layout: the id, then two
                                                      // NUL-terminated strings (7 + 17 = 24 bytes, the
                                                      // second naming a file that does not exist), then
                                                      // size 20 and one more byte.
                                                      w.PutU32(33);
                                                      w.PutBytes("unused\0no-such-font.ttf\0", 24);
                                                      w.PutU8(20);
                                                      w.PutU8(0);
                                                  }
                                                  w.PutCount(1);
                                                  PageRecordWriter::PutPage(w, Page("Home", 0x000000FF));
                                                  w.PutCount(0);
                                              }));
        harness.LoadAll();
        // Reaching Home shows the font record was read to its end, so the page count after it was
        // found.
        EXPECT_STREQ("Home", harness.CurrentPageName()) << std::hex << version;
        CFnt* loaded = harness.System()->FindFont(33);
        if (version > 0x103FF)
        {
            ASSERT_NE(nullptr, loaded);
            EXPECT_TRUE(loaded->HasFace());
            EXPECT_EQ(20, loaded->GetSize());
        }
        else
        {
            // A file that is not there gives a font without a face, which no lookup finds.
            EXPECT_EQ(nullptr, loaded);
        }
    }
}

TEST(LoaderFonts, WindowsFontFileNamesOfOlderFilesFindTheirFile)
{
    // Files of version 0x103FF and older name font files as Windows wrote them: '\' between
    // folders and any letter case. The font file lies in the working folder as Fonts/Sans.TTF.
    TempFolder folder;
    // The font is copied under Fonts/ in a temporary folder, and the working folder is changed to
    // it so the names below are resolved from there.
    ASSERT_EQ(mkdir(folder.File("Fonts").c_str(), 0700), 0);
    ASSERT_TRUE(
        WriteFileBytes(folder.File("Fonts/Sans.TTF"),
                       ReadFileBytes("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf")));
    // The old working folder is saved so it can be restored once the cases have run.
    const std::string previous = std::filesystem::current_path();
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    struct Case
    {
        const char* name;
        bool found;
    };
    for (const Case& c :
         {Case{"fonts\\sans.ttf", true}, Case{"FONTS/SANS.TTF", true}, Case{"Fonts\\Sans.TTF", true},
          Case{".\\fonts\\Sans.ttf", true}, Case{"fonts\\sans.ttf2", false}})
    {
        SCOPED_TRACE(c.name);
        CBackEndHarness harness(640, 480, 0x103FF);
        ASSERT_TRUE(harness.Ready());
        // Built as a std::string so the embedded NULs are kept. The record is "unused", NUL, the
        // case's name, NUL, and its size() counts both NULs.
        std::string record = std::string("unused") + '\0' + c.name + '\0';
        harness.Begin(loadertest::RecordBytes(0x103FF,
                                              [&](CInterfaceFileWriter& w)
                                              {
                                                  w.PutResourceStart(0, "Home");
                                                  w.PutCount(0);
                                                  w.PutCount(0);
                                                  w.PutCount(1);
                                                  w.PutU32(33);
                                                  w.PutBytes(record.data(), record.size());
                                                  w.PutU8(20);
                                                  w.PutU8(0);
                                                  w.PutCount(1);
                                                  PageRecordWriter::PutPage(w, Page("Home", 0x000000FF));
                                                  w.PutCount(0);
                                              }));
        harness.LoadAll();
        EXPECT_STREQ("Home", harness.CurrentPageName());
        CFnt* loaded = harness.System()->FindFont(33);
        // A font is found exactly when the name should reach the file.
        EXPECT_EQ(loaded != nullptr, c.found);
        if (loaded)
        {
            EXPECT_EQ(20, loaded->GetSize());
        }
    }
    ASSERT_EQ(chdir(previous.c_str()), 0);
}

TEST(LoaderTruncated, EveryCutOfAFileEndsLoadingCleanly)
{
    CBackEndHarness harness;
    ASSERT_TRUE(harness.Ready());
    // One record in each kind of section except images: a start-up name, a font, a sound, a page
    // with a child, and a popup with a group, a child and an effect.
    auto whole = loadertest::RecordBytes(
        kVersion,
        [](CInterfaceFileWriter& w)
        {
            w.PutResourceStart(3, "Home", {"Pop"});
            w.PutCount(0);
            w.PutCount(0);
            w.PutCount(1);
            ResourceRecordWriter::PutFont(w, 7, "tiny", 12, std::vector<uint8_t>(40, 1));
            w.PutCount(1);
            ResourceRecordWriter::PutSound(w, 3, ResourceRecordWriter::ToneWave(8000, 5, 440.0));
            w.PutCount(1);
            PageRecordWriter::PutPage(w,
                                      Page("Home", 0x000000FF, {FilledChild("a", 0, 0, 5, 5, 0xFFFFFFFF)}));
            w.PutCount(1);
            auto pop =
                Popup("Pop", "G", 0, 0, 10, 10, 0x000000FF, {FilledChild("b", 1, 1, 5, 5, 0xFFFFFFFF)});
            pop.effects.push_back({1, 0, 300});
            PageRecordWriter::PutPopup(w, pop);
        });
    // Every prefix from 0 bytes up to one byte short of the whole file is tried.
    for (size_t cut = 0; cut < whole.size(); cut++)
    {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
        // The same harness is begun again for each cut, so every load starts on a back end that
        // previous cuts have already used.
        harness.Begin(bytes);
        // Five records at most, and the call after the last one ends loading.
        EXPECT_LE(harness.LoadAll(1000), 6) << "cut at " << cut;
        EXPECT_FALSE(harness.System()->LoadNext()) << "cut at " << cut;
    }
    // The whole file still loads completely on the same back end.
    harness.Begin(whole);
    harness.LoadAll();
    EXPECT_STREQ("Home", harness.CurrentPageName());
    EXPECT_EQ(0, harness.Stream()->Pending());
    EXPECT_EQ((std::vector<std::string>{"Pop"}), ShownPopups(harness.System(), "Home"));
}
} // namespace
