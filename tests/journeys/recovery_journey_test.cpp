// Edit, get killed, start again and recover: the editing runs in a child run
// of this test program that is killed outright once its recovery copy is
// written; the person then starts the program over the same data folder and
// takes the recovery offer.

#include "journey_harness.h"

#include "document/history.h"
#include "document/layer_tree.h"
#include "files/autosave.h"

#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::journeys;

namespace {

constexpr const char* kChildData = "TOVASCO_JOURNEY_KILLED_DATA";

std::vector<QString> layerNames(ui::Editor& e) {
    std::vector<QString> names;
    for (const auto& layer : e.project().project()->frames.at(0)->layers) names.push_back(layer->name);
    return names;
}

}  // namespace

// Runs only as the recovery journey's child: edits, waits for the recovery
// copy, says so and waits to be killed.
TEST(RecoveryJourneyChild, EditsUntilKilled) {
    const QString data = qEnvironmentVariable(kChildData);
    if (data.isEmpty()) GTEST_SKIP() << "only runs as the child of the recovery journey";
    Journey person(data);
    ui::Editor& e = person.start(/*autosave=*/true);

    ASSERT_TRUE(person.click("Text", person.find("Editor sections"))) << person.visibleNames().join(" | ").toStdString();
    ASSERT_TRUE(person.click("Add a text box")) << person.visibleNames().join(" | ").toStdString();
    ASSERT_TRUE(person.click("Elements", person.find("Editor sections")));
    ASSERT_TRUE(person.click("Add Rounded square")) << person.visibleNames().join(" | ").toStdString();
    ASSERT_EQ(layerNames(e).size(), 2u);
    ASSERT_TRUE(e.isDirty());
    const model::Layer& square = *e.project().project()->frames.at(0)->layers.at(1);
    const model::Point inSquare{square.x + square.width / 2 + 100, square.y + square.height / 2 + 100};
    ASSERT_TRUE(near(person.colorAt(inSquare), QColor(square.fill.color)));

    // The recovery copy is written a moment after the last change.
    ASSERT_TRUE(person.waitUntil([&] { return engine::hasAutosave(e.keyval()); }, 30000));
    std::printf("autosaved\n");
    std::fflush(stdout);
    person.waitUntil([] { return false; }, 120000);
    FAIL() << "the child was not killed";
}

TEST(RecoveryJourney, EditGetKilledStartAgainAndRecover) {
    Journey person;

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildData, person.dataFolder());
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=RecoveryJourneyChild.EditsUntilKilled"});
    ASSERT_TRUE(child.waitForStarted(30000));
    QByteArray out;
    QElapsedTimer waited;
    waited.start();
    while (!out.contains("autosaved")) {
        ASSERT_LT(waited.elapsed(), 180000) << "no recovery copy from the child: " << out.toStdString();
        ASSERT_EQ(child.state(), QProcess::Running) << out.toStdString() << child.readAllStandardError().toStdString();
        child.waitForReadyRead(1000);
        out += child.readAllStandardOutput();
        ASSERT_FALSE(out.contains("[  FAILED  ]")) << out.toStdString();
    }
    child.kill();  // SIGKILL: nothing runs on the way out
    ASSERT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);

    // Started again: the offer is on the screen before anything else.
    bool offered = false;
    ui::Editor& e = person.start(false, [&] {
        QWidget* recover = person.waitFor("Recover");
        ASSERT_NE(recover, nullptr) << person.visibleNames().join(" | ").toStdString();
        offered = true;
        EXPECT_NE(person.find("Discard"), nullptr);
        EXPECT_TRUE(person.shows(QString::fromUtf8("Recover \u201cUntitled project\u201d?")))
            << person.visibleTexts().join(" | ").toStdString();
        EXPECT_TRUE(person.shows("Tovasco Motion closed before your changes were saved. Last autosave: just now."));
        EXPECT_TRUE(layerNames(person.editor()).empty()) << "nothing is restored before the person says so";
        person.click(recover);
    });
    ASSERT_TRUE(offered);
    ASSERT_TRUE(person.waitUntil([&] { return layerNames(e).size() == 2; }));
    EXPECT_EQ(person.find("Recover"), nullptr);
    const auto layers = e.project().project()->frames.at(0)->layers;
    EXPECT_EQ(layers[0]->type, model::LayerType::Text);
    EXPECT_EQ(layers[1]->name, "Rounded square");

    // The stage shows the recovered square at its middle, fitted to the workspace.
    const model::Canvas& canvas = e.project().project()->canvas;
    const QRect workspace = person.canvasWorkspace()->rect();
    EXPECT_TRUE(workspace.contains(person.toWorkspace({0, 0})) &&
                workspace.contains(person.toWorkspace({canvas.width, canvas.height})))
        << "the whole canvas is in view";
    // (Off its middle, where the selection draws its pivot.)
    const model::Layer& square = *layers[1];
    const QColor shown = person.colorAt({square.x + square.width / 2 + 100, square.y + square.height / 2 + 100});
    EXPECT_TRUE(near(shown, QColor(square.fill.color))) << shown.name().toStdString() << " vs " << square.fill.color.toStdString();
}
