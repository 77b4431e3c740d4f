// The desktop's save dialog asks before replacing a file, about the name
// with its extension.
#include "host/shell_dialogs.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tovasco;

namespace {

// Types `name` into the open save dialog and presses Save; answers the
// question that may follow with `replace`. Records whether it was asked.
void answerSaveDialog(const QString& name, bool replace, bool* asked) {
    QTimer::singleShot(50, [=] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_TRUE(dialog);
        auto* field = dialog->findChild<QLineEdit*>("fileNameEdit");
        ASSERT_TRUE(field);
        field->setText(name);
        QTimer::singleShot(50, [=] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                *asked = true;
                box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
                if (!replace)
                    QTimer::singleShot(50, [] {
                        if (auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) d->reject();
                    });
            }
        });
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
}

}  // namespace

TEST(SaveDialog, AsksBeforeReplacingTheFileWithItsExtension) {
    QTemporaryDir dir;
    QFile existing(dir.filePath("promo.gif"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("GIF89a");
    existing.close();
    host::QtShellDialogs dialogs(nullptr);
    const engine::ShellDialogs::Filter gif{"GIF", {"gif"}};

    bool asked = false;
    answerSaveDialog("fresh", true, &asked);
    EXPECT_EQ(dialogs.saveFile(dir.filePath("untitled.gif"), gif), dir.filePath("fresh.gif"));
    EXPECT_FALSE(asked);

    answerSaveDialog("promo", true, &asked);
    EXPECT_EQ(dialogs.saveFile(dir.filePath("untitled.gif"), gif), dir.filePath("promo.gif"));
    EXPECT_TRUE(asked);

    asked = false;
    answerSaveDialog("promo", false, &asked);
    EXPECT_EQ(dialogs.saveFile(dir.filePath("untitled.gif"), gif), std::nullopt);
    EXPECT_TRUE(asked);

    // A name with a point of its own gets the extension, and the question
    // is about that name.
    QFile dotted(dir.filePath("promo v1.2.gif"));
    ASSERT_TRUE(dotted.open(QIODevice::WriteOnly));
    dotted.close();
    asked = false;
    answerSaveDialog("promo v1.2", true, &asked);
    EXPECT_EQ(dialogs.saveFile(dir.filePath("untitled.gif"), gif), dir.filePath("promo v1.2.gif"));
    EXPECT_TRUE(asked);
    asked = false;
    answerSaveDialog("fresh v2.0", true, &asked);
    EXPECT_EQ(dialogs.saveFile(dir.filePath("untitled.gif"), gif), dir.filePath("fresh v2.0.gif"));
    EXPECT_FALSE(asked);
}
