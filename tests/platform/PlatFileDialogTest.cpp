// The file dialog stand-in: requests recorded whole (start folders with '/'), scripted answers in order, a cancel
// (or an empty choice) with no paths, and the default presenter's cancel.
#include "platform/plat_filedialog.h"

#include <gtest/gtest.h>

TEST(PlatFileDialogTest, ScriptedAnswersAndRecordedRequests)
{
    // The presenter is declared before the scope and so is destroyed after it, which keeps the
    // object behind the installed pointer alive for as long as the scope lasts.
    PlatScriptedFileDialogs dialogs;
    PlatFileDialogPresenterScope scope(&dialogs);
    PlatFileDialogRequest request;
    request.kind = kPlatFileDialogSave;
    request.title = std::string(3000, 't');
    request.filters = {PlatFileFilter{"Presets #1 (*.fxp)", "*.fxp;"}, PlatFileFilter{"Bänke (*.fxb)", "*.fxb"}};
    request.startFolder = "C:\\Users\\x\\Presets\\" + std::string(3000, 'f');
    request.defaultName = std::string(600, 'n') + ".fxp";

    dialogs.answerPaths({"/home/x/a.fxp"});
    dialogs.answerPaths({"/home/x/a.fxp", "/home/x/b.fxp"});
    dialogs.answerCancel();
    dialogs.answerPaths({}); // a choice of nothing

    // Four answers are queued and five calls follow, so each call uses up one answer and the last
    // finds the script empty.
    PlatFileDialogAnswer a = plat_file_dialog_show(request);
    EXPECT_TRUE(a.chosen);
    EXPECT_EQ(a.paths, std::vector<std::string>{"/home/x/a.fxp"});
    // The script alone decides the answer: two paths come back although the request is of the save
    // kind.
    EXPECT_EQ(plat_file_dialog_show(request).paths.size(), 2u);
    a = plat_file_dialog_show(request);
    EXPECT_FALSE(a.chosen);
    EXPECT_TRUE(a.paths.empty());
    EXPECT_FALSE(plat_file_dialog_show(request).chosen) << "a choice without paths counts as cancelled";
    EXPECT_FALSE(plat_file_dialog_show(request).chosen) << "an empty script cancels";

    const auto requests = dialogs.requests();
    ASSERT_EQ(requests.size(), 5u);
    EXPECT_EQ(requests[0].kind, kPlatFileDialogSave);
    EXPECT_EQ(requests[0].title.size(), 3000u);
    EXPECT_EQ(requests[0].filters, request.filters) << "descriptions pass whole, '#' and non-ASCII included";
    // Only the separators differ from what was asked: each backslash arrives as '/', and the
    // 3000-character tail is uncut.
    EXPECT_EQ(requests[0].startFolder, "C:/Users/x/Presets/" + std::string(3000, 'f'));
    // 600 letters plus the four of ".fxp" make 604.
    EXPECT_EQ(requests[0].defaultName.size(), 604u);
}

TEST(PlatFileDialogTest, DefaultPresenterCancels)
{
    PlatFileDialogRequest request;
    request.kind = kPlatFileDialogFolder;
    // No scope is set up here, so the request reaches the default presenter.
    const PlatFileDialogAnswer answer = plat_file_dialog_show(request);
    EXPECT_FALSE(answer.chosen);
    EXPECT_TRUE(answer.paths.empty());
}
