/*
 * Runs the message box calls of Core against a scripted handler and checks both what each box asks
 * for and how its answer becomes a result. The fixture registers its handler with the platform
 * layer; a request that arrives there is copied into `seen`, and the number in `answer` goes back
 * as the user's choice. A test therefore sets `answer` before the call and reads `seen` after it.
 * Boxes pile up within a test, so an index into `seen` counts from the start of the test or from
 * the last clear. The default answers are tested at the end without the fixture.
 */
#include "core/CoreMessageBox.h"
#include "platform/plat_msgbox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// The texts are held as strings of its own, so they can be read after the call that showed the box
// has returned.
struct SeenBox {
    void* owner;
    std::string caption, text;
    PlatMsgBoxIcon icon;
    PlatMsgBoxButtons buttons;
    std::vector<std::string> buttonTexts;
    bool systemModal;
};

// Records every box and answers it as scripted; the default handler comes back when the test ends.
class MessageBoxTest : public ::testing::Test {
protected:
    // The handler is a static function, so the fixture passes itself as the context to reach
    // `seen` and `answer`.
    MessageBoxTest() { plat_msgbox_set_handler(&MessageBoxTest::handle, this); }
    // gtest builds a new fixture for each test; a handler left in place would keep pointing at a
    // destroyed one.
    ~MessageBoxTest() override { plat_msgbox_set_handler(nullptr, nullptr); }

    static int handle(const PlatMsgBoxRequest& r, void* context)
    {
        auto* self = static_cast<MessageBoxTest*>(context);
        SeenBox box{r.owner, r.caption, r.text, r.icon, r.buttons, {}, r.systemModal};
        // Null entries stand for unused places and are skipped, so the size of the recorded list
        // is the number of captions given.
        for (const char* b : r.buttonTexts) {
            if (b != nullptr)
                box.buttonTexts.push_back(b);
        }
        self->seen.push_back(box);
        return self->answer;
    }

    // Steps from lead byte to lead byte and fails when the last character runs past the end: a
    // lone 0xC3 asks for two bytes where one is left. That is the trace a cut inside a character
    // leaves.
    static bool validUtf8(const std::string& s)
    {
        for (size_t i = 0; i < s.size();) {
            unsigned char c = static_cast<unsigned char>(s[i]);
            size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            if (i + len > s.size())
                return false;
            i += len;
        }
        return true;
    }

    std::vector<SeenBox> seen;
    int answer = kPlatMsgBoxAnswerOk;
};

TEST_F(MessageBoxTest, StandardTypesShowTheirButtonsAndMapTheAnswer)
{
    // A failed box counts as agreement only for type 0, which has nothing to refuse; for types 1
    // and 2 it gives the same false as Cancel or No.
    struct Case {
        int type;
        int answer;
        bool expected;
        PlatMsgBoxIcon icon;
        PlatMsgBoxButtons buttons;
    } cases[] = {
        {0, kPlatMsgBoxAnswerOk, true, kPlatMsgBoxError, kPlatMsgBoxOk},
        {0, kPlatMsgBoxFailed, true, kPlatMsgBoxError, kPlatMsgBoxOk},
        {1, kPlatMsgBoxAnswerOk, true, kPlatMsgBoxWarning, kPlatMsgBoxOkCancel},
        {1, kPlatMsgBoxAnswerCancel, false, kPlatMsgBoxWarning, kPlatMsgBoxOkCancel},
        {1, kPlatMsgBoxFailed, false, kPlatMsgBoxWarning, kPlatMsgBoxOkCancel},
        {2, kPlatMsgBoxAnswerYes, true, kPlatMsgBoxQuestion, kPlatMsgBoxYesNo},
        {2, kPlatMsgBoxAnswerNo, false, kPlatMsgBoxQuestion, kPlatMsgBoxYesNo},
        {2, kPlatMsgBoxFailed, false, kPlatMsgBoxQuestion, kPlatMsgBoxYesNo},
    };
    // Only the address matters, as a recognizable owner.
    int window = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " answer " << c.answer);
        seen.clear();
        answer = c.answer;
        EXPECT_EQ(Core::showMessageBox(&window, c.type, "Cap", "n=%d", 5), c.expected);
        EXPECT_EQ(Core::showFrameMessageBox(nullptr, c.type, "Cap", "n=%d", 5), c.expected);
        // Two boxes per case, one from each function; the assertion stops the test before the
        // indexing below could run past the end.
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0].owner, &window);
        EXPECT_EQ(seen[1].owner, nullptr);
        EXPECT_EQ(seen[0].text, "n=5");
        EXPECT_EQ(seen[0].caption, "Cap");
        EXPECT_EQ(seen[0].icon, c.icon);
        EXPECT_EQ(seen[0].buttons, c.buttons);
    }
    // An unknown type gives false without showing a box.
    seen.clear();
    EXPECT_FALSE(Core::showMessageBox(nullptr, 3, "Cap", "x"));
    EXPECT_TRUE(seen.empty());
}

TEST_F(MessageBoxTest, ErrorBoxAndYesNoHaveNoOwner)
{
    Core::showErrorBox("Error", "code %d", 7);
    answer = kPlatMsgBoxAnswerYes;
    EXPECT_TRUE(Core::askYesNo("Q", "really?"));
    answer = kPlatMsgBoxAnswerNo;
    EXPECT_FALSE(Core::askYesNo("Q", "really?"));
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].text, "code 7");
    EXPECT_EQ(seen[0].icon, kPlatMsgBoxError);
    EXPECT_EQ(seen[1].buttons, kPlatMsgBoxYesNo);
    EXPECT_EQ(seen[1].owner, nullptr);
}

TEST_F(MessageBoxTest, CustomBoxButtonsCarryTheCaptions)
{
    // The number of captions picks the button set, and the result is 1 for OK or Yes, 0 for No and
    // 2 for Cancel. Empty pieces are dropped, so "|A||B|" becomes a Yes/No box with "A" and "B".
    // Captions after the third are ignored, and a failed box gives 0 even if its one button is OK.
    struct Case {
        const char* captions;
        int answer;
        int expected;
        PlatMsgBoxButtons buttons;
        std::vector<std::string> texts;
    } cases[] = {
        {"Thank you", kPlatMsgBoxAnswerOk, 1, kPlatMsgBoxOk, {"Thank you"}},
        {"Sure|Never", kPlatMsgBoxAnswerYes, 1, kPlatMsgBoxYesNo, {"Sure", "Never"}},
        {"Sure|Never", kPlatMsgBoxAnswerNo, 0, kPlatMsgBoxYesNo, {"Sure", "Never"}},
        {"A|B|C", kPlatMsgBoxAnswerYes, 1, kPlatMsgBoxYesNoCancel, {"A", "B", "C"}},
        {"A|B|C", kPlatMsgBoxAnswerNo, 0, kPlatMsgBoxYesNoCancel, {"A", "B", "C"}},
        {"A|B|C", kPlatMsgBoxAnswerCancel, 2, kPlatMsgBoxYesNoCancel, {"A", "B", "C"}},
        {"|A||B|", kPlatMsgBoxAnswerYes, 1, kPlatMsgBoxYesNo, {"A", "B"}},
        {"A|B|C|D", kPlatMsgBoxAnswerCancel, 2, kPlatMsgBoxYesNoCancel, {"A", "B", "C"}},
        {"Ok", kPlatMsgBoxFailed, 0, kPlatMsgBoxOk, {"Ok"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.captions);
        seen.clear();
        answer = c.answer;
        EXPECT_EQ(Core::showCustomMessageBox(0, c.captions, "Support Request", "%s", "text"), c.expected);
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].buttons, c.buttons);
        EXPECT_EQ(seen[0].buttonTexts, c.texts);
        EXPECT_TRUE(seen[0].systemModal);
    }
    // Without a caption there is no button to show, so the result is 0 and no box appears.
    seen.clear();
    EXPECT_EQ(Core::showCustomMessageBox(0, "", "C", "t"), 0);
    EXPECT_EQ(Core::showCustomMessageBox(0, nullptr, "C", "t"), 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(MessageBoxTest, CustomBoxIconFromFlags)
{
    // 0x10000 alone gives the error icon; 0x20000 or 0x40000 gives the warning icon and wins when
    // combined with 0x10000.
    struct Case {
        int flags;
        PlatMsgBoxIcon icon;
    } cases[] = {
        {0, kPlatMsgBoxNoIcon},
        {0x10000, kPlatMsgBoxError},
        {0x20000, kPlatMsgBoxWarning},
        {0x40000, kPlatMsgBoxWarning},
        {0x10000 | 0x20000, kPlatMsgBoxWarning},
        {0x10000 | 0x40000, kPlatMsgBoxWarning},
    };
    for (const Case& c : cases) {
        seen.clear();
        Core::showCustomMessageBox(c.flags, "Ok", "C", "t");
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0].icon, c.icon) << std::hex << c.flags;
    }
}

TEST_F(MessageBoxTest, LongTextsAreCutOnWholeCharacters)
{
    std::string longText(20000, 'x');
    std::string longCaption(400, 'c');
    std::string longButton(100, 'b');
    Core::showCustomMessageBox(0, (longButton + "|" + longButton).c_str(), longCaption.c_str(), "%s",
                               longText.c_str());
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].text.size(), 4095u);
    EXPECT_EQ(seen[0].caption.size(), 255u);
    ASSERT_EQ(seen[0].buttonTexts.size(), 2u);
    EXPECT_EQ(seen[0].buttonTexts[0].size(), 63u);

    // Two-byte characters across the 256-byte bound of an owned box: the cut falls between characters.
    std::string accents;
    for (int i = 0; i < 300; ++i)
        accents += "\xC3\xA9";
    // The leading 'a' puts each accent at an odd offset, so a text of whole characters has an odd
    // length: 1 + 127 * 2 = 255, or 253 with one accent fewer. A length of 254 would end in half a
    // character.
    Core::showMessageBox(nullptr, 0, accents.c_str(), "a%s", accents.c_str());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LE(seen[1].text.size(), 255u);
    EXPECT_GE(seen[1].text.size(), 253u);
    EXPECT_TRUE(validUtf8(seen[1].text));
    // The caption's bound counts characters here, not bytes: 254 of the 300 accents remain, which
    // is 508 bytes.
    EXPECT_EQ(seen[1].caption.size(), 254u * 2);

    // A four-byte character counts two units of the 63 of a button caption.
    std::string emoji;
    for (int i = 0; i < 40; ++i)
        emoji += "\xF0\x9F\x8E\xB5";
    Core::showCustomMessageBox(0, emoji.c_str(), "C", "t");
    ASSERT_EQ(seen.size(), 3u);
    // 31 characters take 62 units; a 32nd would need 64, so the last unit stays unused.
    EXPECT_EQ(seen[2].buttonTexts[0].size(), 31u * 4);
}

TEST_F(MessageBoxTest, ConfirmDeleteNamesTheFile)
{
    // The question names the file without folder or extension. Passing true as the second argument
    // adds the full path on a line of its own.
    answer = kPlatMsgBoxAnswerYes;
    EXPECT_TRUE(Core::confirmDelete("/presets/Bass/Lead.fxp", false, nullptr));
    answer = kPlatMsgBoxAnswerNo;
    EXPECT_FALSE(Core::confirmDelete("/presets/Bass/Lead.fxp", true, nullptr));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Do you really want to delete \"Lead\" ?");
    EXPECT_EQ(seen[0].caption, "Warning!");
    EXPECT_EQ(seen[0].buttons, kPlatMsgBoxYesNo);
    EXPECT_EQ(seen[1].text, "Do you really want to delete \"Lead\" ?\n(/presets/Bass/Lead.fxp)");
}

// The path a question shows is the one the user knows: '/' separators, none doubled, whatever form the caller keeps
// it in.
TEST_F(MessageBoxTest, ConfirmationsShowThePathWithSlashes)
{
    TestSupport::TempFolder temp;
    std::filesystem::create_directory(temp.file("Cat"));
    const std::string path = temp.file("Cat/Lead.fxp");
    // The file has to exist, or confirmOverwrite would return true without a box and only one
    // would be recorded.
    TestSupport::writeBytes(path, {1});
    // Builds the same path with backslashes throughout and a doubled one before "Cat". The
    // overwrite question appears only if the file is found under this form too.
    std::string kept = temp.path() + "\\\\Cat\\Lead.fxp";
    for (char& c : kept)
        c = c == '/' ? '\\' : c;
    answer = kPlatMsgBoxAnswerNo;
    EXPECT_FALSE(Core::confirmDelete(kept.c_str(), true, nullptr));
    EXPECT_FALSE(Core::confirmOverwrite(kept.c_str(), true, nullptr));
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].text, "Do you really want to delete \"Lead\" ?\n(" + path + ")");
    EXPECT_EQ(seen[1].text, "File \"Lead\" alread Exists, overwrite ?\n(" + path + ")");
}

TEST_F(MessageBoxTest, ConfirmOverwriteAsksOnlyForAnExistingFile)
{
    TestSupport::TempFolder temp;
    // The name holds printf conversions: used as a format, it would make %s and %n take arguments
    // that were never passed.
    std::string path = temp.file("50%s %n.fxp");
    // With no file in the way there is nothing to ask, so the result is true at once.
    EXPECT_TRUE(Core::confirmOverwrite(path.c_str(), true, nullptr));
    EXPECT_TRUE(seen.empty());

    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    answer = kPlatMsgBoxAnswerNo;
    // The second argument selects the wording: false asks about a preset by name only, true asks
    // about a file and adds its path.
    EXPECT_FALSE(Core::confirmOverwrite(path.c_str(), false, nullptr));
    answer = kPlatMsgBoxAnswerYes;
    EXPECT_TRUE(Core::confirmOverwrite(path.c_str(), true, nullptr));
    ASSERT_EQ(seen.size(), 2u);
    // '%' in the name is shown as it is.
    EXPECT_EQ(seen[0].text, "Preset \"50%s %n\" already exists, overwrite?");
    EXPECT_EQ(seen[0].caption, "Preset Exists");
    EXPECT_EQ(seen[1].text, "File \"50%s %n\" alread Exists, overwrite ?\n(" + path + ")");
}

// A plain TEST, so the fixture's handler is not installed and the last two calls get the default
// answer. A box with only OK can answer nothing else; the other sets answer No or Cancel, and
// Cancel comes back from a custom box as 2.
TEST(MessageBoxDefault, UnseenBoxesAgreeToNothing)
{
    EXPECT_EQ(plat_msgbox_default_answer(kPlatMsgBoxOk), kPlatMsgBoxAnswerOk);
    EXPECT_EQ(plat_msgbox_default_answer(kPlatMsgBoxOkCancel), kPlatMsgBoxAnswerCancel);
    EXPECT_EQ(plat_msgbox_default_answer(kPlatMsgBoxYesNo), kPlatMsgBoxAnswerNo);
    EXPECT_EQ(plat_msgbox_default_answer(kPlatMsgBoxYesNoCancel), kPlatMsgBoxAnswerCancel);
    EXPECT_FALSE(Core::askYesNo("Headless", "Delete everything?"));
    EXPECT_EQ(Core::showCustomMessageBox(0, "Yes|No|Cancel", "Headless", "closed"), 2);
}

} // namespace
