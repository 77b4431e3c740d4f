#pragma once
// Finding the inspector's controls by accessible name and driving them as a
// person does.

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace tovasco::test {

template <typename T = QWidget>
T* findNamed(QWidget* root, const QString& name) {
    if (!root) return nullptr;
    if (root->accessibleName() == name)
        if (auto* t = qobject_cast<T*>(root)) return t;
    for (T* w : root->findChildren<T*>())
        if (w->accessibleName() == name && w->isVisibleTo(root->window())) return w;
    return nullptr;
}

// The input named `name` under `root`, failing the test when there is none.
inline QLineEdit* inputNamed(QWidget* root, const QString& name) {
    auto* w = findNamed<QLineEdit>(root, name);
    EXPECT_NE(w, nullptr) << name.toStdString();
    return w;
}

// Clicks the button named `name` under `root`, which must be there and on.
inline void clickNamed(QWidget* root, const QString& name) {
    auto* b = findNamed<QAbstractButton>(root, name);
    ASSERT_NE(b, nullptr) << name.toStdString();
    ASSERT_TRUE(b->isEnabled()) << name.toStdString();
    QTest::mouseClick(b, Qt::LeftButton);
}

// Replaces the text of the input named `name` with `text` and presses `key`.
inline void typeInto(QLineEdit* input, const QString& text, Qt::Key key = Qt::Key_Return) {
    input->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(input, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(input, text);
    QTest::keyClick(input, key);
}

inline void showWindow(QWidget& window) {
    window.show();
    QApplication::setActiveWindow(&window);
    (void)QTest::qWaitForWindowExposed(&window);
    QCoreApplication::processEvents();
}

}  // namespace tovasco::test
