/*
 * Checks the questions put to the user: a call to ask returns only once there is an answer, which
 * comes from a signal handler or a timer. Events keep running during the wait, so a second
 * question can arrive and dismiss the first.
 */
#include "files/prompts.h"

#include <QTimer>
#include <gtest/gtest.h>

using namespace tovasco::engine;

namespace {

TEST(Prompts, AnswersAreReadPerKind) {
    PromptStore store;
    struct Case {
        std::optional<QString> given;
        // An answer the question doesn't know counts as cancel here and as discard for recovery;
        // the match is case-sensitive. A file name is passed on unchanged.
        QString unsaved;
        QString recovery;
    };
    const Case cases[] = {
        {QString("save"), "save", "discard"},
        {QString("discard"), "discard", "discard"},
        {QString("recover"), "cancel", "recover"},
        {QString("Recover"), "cancel", "discard"},
        {std::nullopt, "cancel", "discard"},
    };
    for (const Case& c : cases) {
        auto conn = store.changed.connect([&] {
            // Answers from within the signal, and only while a question is open.
            if (store.pending()) store.answerPrompt(c.given);
        });
        EXPECT_EQ(store.askUnsavedChanges("Demo"), c.unsaved);
        EXPECT_EQ(store.askRecovery("t", "d"), c.recovery);
        EXPECT_EQ(store.askFileName("Demo"), c.given);
        EXPECT_FALSE(store.pending().has_value());
    }
}

TEST(Prompts, WaitsForALaterAnswer) {
    PromptStore store;
    // Fires only once the question below is waiting.
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(store.pending().has_value());
        EXPECT_EQ(store.pending()->kind, PendingPrompt::Kind::Unsaved);
        EXPECT_EQ(store.pending()->projectName, "Demo");
        store.answerPrompt(QString("discard"));
    });
    EXPECT_EQ(store.askUnsavedChanges("Demo"), "discard");
}

TEST(Prompts, ANewQuestionDismissesTheOldOne) {
    PromptStore store;
    QString inner;
    QTimer::singleShot(0, [&] {
        // While the recovery question is open, an unsaved-changes one comes.
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(store.pending()->kind, PendingPrompt::Kind::Unsaved);
            store.answerPrompt(QString("save"));
        });
        // Runs on top of the outer question, so it must return before askRecovery can. That is why
        // inner is already set when it is checked.
        inner = store.askUnsavedChanges("Demo");
    });
    EXPECT_EQ(store.askRecovery("Recover?", "d"), "discard");
    EXPECT_EQ(inner, "save");
    EXPECT_FALSE(store.pending().has_value());
}

}  // namespace
