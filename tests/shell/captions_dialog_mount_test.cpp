// The captions import opens as one of the editor's app dialogs.
#include "features/timeline/captions_dialog.h"
#include "shell/dialogs.h"
#include "shell/editor_fixture.h"

using namespace tovasco;

namespace {
class CaptionsDialogMount : public test::EditorFixture {};
}  // namespace

TEST_F(CaptionsDialogMount, OpensFromTheDialogStoreAndClosesItsFlag) {
    ui::Editor& e = make();
    ui::ImportCaptionsDialog* dialog = root()->dialogs()->captions();
    ASSERT_TRUE(dialog);
    EXPECT_FALSE(dialog->isVisible());
    e.openDialog("captions");
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    // Another app dialog takes its place.
    e.openDialog("about");
    QCoreApplication::processEvents();
    EXPECT_FALSE(dialog->isVisible());
    e.openDialog("captions");
    QCoreApplication::processEvents();
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_FALSE(e.dialogs().isOpen("captions"));
}
