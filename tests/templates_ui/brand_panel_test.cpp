// The Brand tab driven as a person would: colours typed and clicked, font
// and logo files chosen through scripted choosers, the kit's refusals shown
// as toasts, and the inspector's "Brand" palette.

#include "document/arrange.h"
#include "document/factories.h"
#include "document/history.h"
#include "document/layer_tree.h"
#include "document/ui_state.h"
#include "features/properties/color_field.h"
#include "features/properties/properties_panel.h"
#include "features/templates/brand_panel.h"
#include "features/templates/template_texts.h"
#include "files/brand_kit.h"
#include "files/storage.h"
#include "media/asset_store.h"
#include "media/media_fixtures.h"
#include "shell/editor_fixture.h"
#include "shell/primitives/popover.h"
#include "shell/primitives/theme.h"
#include "shell/primitives/tooltip.h"
#include "support/screenshots.h"
#include "text/font_engine.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <sqlite3.h>
#include <gtest/gtest.h>

using namespace tovasco;
using namespace tovasco::ui;

namespace {

// Finds the first descendant of type T whose accessible name matches exactly, hidden ones
// included, or null. `within` itself isn't looked at. The default type suits buttons; rows and
// fields need theirs named, as in byName<QWidget>.
template <typename T = QAbstractButton>
T* byName(const QWidget* within, const QString& name) {
    for (T* w : within->findChildren<T*>())
        if (w->accessibleName() == name) return w;
    return nullptr;
}

// Collects the names in the order findChildren gives them. isHidden() asks for the widget's own
// state, so one that is merely inside a hidden parent is still listed.
template <typename T = QAbstractButton>
QStringList namesStartingWith(const QWidget* within, const QString& prefix) {
    QStringList out;
    for (T* w : within->findChildren<T*>())
        if (w->accessibleName().startsWith(prefix) && !w->isHidden()) out << w->accessibleName();
    return out;
}

// When the font isn't installed, the failure is recorded and the caller goes on with empty bytes.
QByteArray dejaVu(const char* name = "DejaVuSans.ttf") {
    QFile f(QStringLiteral("/usr/share/fonts/truetype/dejavu/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// Runs the panel against a complete editor. show() builds the panel and wires its file choosers to
// the two answer queues; tests then click, call settle() and compare the kit, the project and the
// toasts. The choosers hold a pointer to the fixture, so a panel must not outlive its test.
class BrandPanelTest : public test::EditorFixture {
protected:
    // Runs once before the first test of the suite, so text layers are measured with the installed
    // measurer in every test here.
    static void SetUpTestSuite() { engine::installTextMeasurer(); }
    void SetUp() override {
        EditorFixture::SetUp();
        applyTheme("dark");
        make();
    }

    std::unique_ptr<BrandKitPanel> show() {
        auto panel = std::make_unique<BrandKitPanel>(editor->context(), editor->toasts());
        // Takes the place of the file dialog, which would wait for a person. Each click on the add
        // button uses up one answer.
        panel->pickFontFile = [this]() -> std::optional<QString> { return next(fontAnswers); };
        panel->pickLogoFile = [this]() -> std::optional<QString> { return next(logoAnswers); };
        panel->resize(300, 1000);
        panel->show();
        QCoreApplication::processEvents();
        return panel;
    }
    // Lets the rebuilt lists lay themselves out (old ones go later).
    void settle() {
        // Handling one round of events can post new ones, such as a layout request after a
        // rebuild, so a single round may not be enough.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    }

    // Writes a file into the fixture's folder and returns its path. The QFile closes when the
    // function ends, so the bytes are on disk before the caller hands the path on.
    QString file(const QString& name, const QByteArray& bytes) {
        QFile f(path(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path(name);
    }

    // The store that the panel and the inspector use as well, so a change made here directly shows
    // up in both.
    engine::BrandKitStore& kit() { return editor->context().brandKit(); }
    // The pointer returned shows the layer as it was added. After an edit, fetch it again by its
    // id with layer(), which looks in the active frame.
    model::LayerPtr add(model::Layer layer) { return model::addLayer(editor->project(), editor->ui(), std::move(layer)); }
    model::LayerPtr layer(const QString& id) {
        return model::findLayer(model::getActiveFrame(editor->project(), editor->ui())->layers, id);
    }
    const model::Canvas& canvas() { return editor->project().project()->canvas; }

    // Points into the list of toasts, or is null when there are none. Ask again after every
    // action, since a new toast may move the list.
    const ToastEntry* lastToast() const {
        const auto& all = editor->toasts().toasts();
        return all.empty() ? nullptr : &all.back();
    }
    // Taken before and after an action, the count shows that nothing was said, which the last
    // toast alone can't tell.
    size_t toastCount() const { return editor->toasts().toasts().size(); }
    // A description of nullopt means that the toast must have none. The function returns void
    // because ASSERT_NE needs that; when it fails, it leaves this helper but not the calling test.
    void expectToast(ToastKind kind, const QString& title, const std::optional<QString>& description) {
        const ToastEntry* t = lastToast();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->kind, kind);
        EXPECT_EQ(t->title, title);
        EXPECT_EQ(t->description, description);
    }

    // Takes the answers from the front, in the order they were queued. An empty queue answers like
    // a dialog that was cancelled.
    static std::optional<QString> next(std::deque<QString>& answers) {
        if (answers.empty()) return std::nullopt;
        QString a = answers.front();
        answers.pop_front();
        return a;
    }
    std::deque<QString> fontAnswers, logoAnswers;
};

}  // namespace

TEST(BrandTexts, HeadingsHintsAndTheProjectsColors) {
    EXPECT_EQ(brandColorsHeading(3), "Colors · 3/24");
    EXPECT_EQ(brandFontsHeading(0), "Fonts · 0/8");
    EXPECT_EQ(brandLogosHeading(20), "Logos · 20/20");
    EXPECT_EQ(brandColorHint("#7c3aed", true), "Use #7c3aed on the selection");
    EXPECT_EQ(brandColorHint("#7c3aed", false), "#7c3aed");

    // Most used first, the kit's own left out, at most 8.
    const auto project = model::createProject([](model::Project& p) {
        // Colour number i goes to i + 1 rectangles, so #000011 is used most, by twelve, and
        // #000000 least, by one. The numbers are written in decimal.
        for (int i = 0; i < 12; ++i) {
            const QString color = QStringLiteral("#0000%1").arg(i, 2, 10, QChar('0'));
            for (int n = 0; n <= i; ++n)
                p.frames[0] = model::freeze([&] {
                    // The frame in the project is frozen, so the layer goes into a copy, which is
                    // frozen in turn and takes the old frame's place.
                    model::Frame f = *p.frames[0];
                    f.layers.push_back(model::freeze(
                        model::createRectLayer(p.canvas, [&](model::Layer& l) {
                            // Fill, stroke and shadow get the same colour, so that the defaults of
                            // a new rectangle don't turn up among the suggestions.
                            l.fill = model::Fill::solid(color);
                            l.stroke.color = color;
                            l.shadow.color = color;
                        })));
                    return f;
                }());
        }
    });
    // The two most used colours are in the kit already. Of the ten left, the eight most used are
    // #000009 down to #000002, and #000001 and #000000 fall off the end.
    const QStringList offered = brandColorSuggestions(*project, {"#000011", "#000010"});
    ASSERT_EQ(offered.size(), 8);
    EXPECT_EQ(offered.front(), "#000009");
    EXPECT_EQ(offered.back(), "#000002");
    EXPECT_FALSE(offered.contains("#000011"));
}

TEST_F(BrandPanelTest, ColorsAreTypedAddedOnceAndLimited) {
    auto panel = show();
    // The kit is loaded by showing the panel; a fresh editor hasn't read it yet, as the next test
    // asserts.
    EXPECT_TRUE(kit().loaded());
    EXPECT_EQ(panel->accessibleName(), "Brand kit");
    QStringList texts;
    for (QLabel* l : panel->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("Your brand kit is kept on this computer and works in every project. Fonts and logos "
                               "are copied into a project when you use them."));
    // Gives "(none)" when the button or its tooltip is missing, so the comparison fails with a
    // readable text and no null pointer is followed.
    const auto tipOf = [&](const char* button) -> QString {
        QAbstractButton* b = byName(panel.get(), button);
        auto* tip = b ? b->findChild<Tooltip*>() : nullptr;
        return tip ? tip->text() : QStringLiteral("(none)");
    };
    EXPECT_EQ(tipOf("Add font"), "Add brand font file");
    EXPECT_EQ(tipOf("Add logo"), "Add brand logo file");
    EXPECT_EQ(panel->heading("Brand colors")->text(), "Colors · 0/24");
    bool emptyNote = false;
    for (QLabel* l : panel->findChildren<QLabel*>()) emptyNote |= l->text() == "No brand colors yet.";
    EXPECT_TRUE(emptyNote);

    // The field starts at the program's violet.
    QLineEdit* hex = byName<QLineEdit>(panel.get(), "New brand color");
    ASSERT_NE(hex, nullptr);
    EXPECT_EQ(hex->text().toLower(), "#7c3aed");
    // Selects the old text so that typing replaces it and isn't added to it.
    hex->selectAll();
    QTest::keyClicks(hex, "#ABC");
    QTest::keyClick(hex, Qt::Key_Return);
    QTest::mouseClick(byName(panel.get(), "Add color"), Qt::LeftButton);
    settle();
    // The short form is stored in full and in lower case: each digit of #ABC is doubled, which
    // gives #aabbcc.
    EXPECT_EQ(kit().kit().colors, QStringList({"#aabbcc"}));
    EXPECT_NE(byName(panel.get(), "Use brand color #aabbcc"), nullptr);
    EXPECT_EQ(panel->heading("Brand colors")->text(), "Colors · 1/24");

    // Again: nothing changes and nothing is said.
    const size_t toasts = toastCount();
    QTest::mouseClick(byName(panel.get(), "Add color"), Qt::LeftButton);
    EXPECT_EQ(toastCount(), toasts);
    EXPECT_EQ(kit().kit().colors.size(), 1);

    // Starts at 1 because #aabbcc already fills one place: 23 more, #000001 to #000017 in
    // hexadecimal, make the 24.
    for (int i = 1; i < engine::maxBrandColors; ++i) kit().addBrandColor(QStringLiteral("#0000%1").arg(i, 2, 16, QChar('0')));
    settle();
    EXPECT_EQ(panel->heading("Brand colors")->text(), "Colors · 24/24");
    panel->addColor("#123456");
    expectToast(ToastKind::Error, "Couldn't add the color", QString("A brand kit holds up to 24 colors."));
    // Counted after the refusal, because a colour that is present has to be recognised before the
    // limit is looked at. The other way round, a full kit would complain about its own colour.
    const size_t afterRefusal = toastCount();
    panel->addColor("#AABBCC");  // present in a full kit: silently nothing
    EXPECT_EQ(toastCount(), afterRefusal);

    // Removing from the swatch's corner button.
    auto* remove = byName(panel.get(), "Remove brand color #aabbcc");
    ASSERT_NE(remove, nullptr);
    // click() works on a button that isn't visible, and the remove buttons appear when their
    // swatch has the focus.
    remove->click();
    settle();
    EXPECT_FALSE(kit().kit().colors.contains("#aabbcc"));
    EXPECT_EQ(byName(panel.get(), "Use brand color #aabbcc"), nullptr);
}

TEST_F(BrandPanelTest, AStoredKitOfThirtyColorsShowsItsFirstTwentyFour) {
    model::Json colors = model::Json::array();
    // Thirty colours from #100000 to #100029, numbered in decimal, so the first 24 end with
    // #100023.
    for (int i = 0; i < 30; ++i) colors.push_back(QStringLiteral("#1000%1").arg(i, 2, 10, QChar('0')).toStdString());
    const model::Json record{{"colors", colors}, {"fonts", model::Json::array()}, {"logos", model::Json::array()}};
    // The record has to be in the storage before the kit is read for the first time; a kit already
    // loaded wouldn't show it.
    ASSERT_FALSE(kit().loaded());
    editor->keyval().set(engine::brandKitKey, QByteArray::fromStdString(record.dump()));
    auto panel = show();
    const QStringList swatches = namesStartingWith(panel.get(), "Use brand color ");
    // Checked first, as front() and back() need a list that isn't empty.
    ASSERT_EQ(swatches.size(), 24);
    EXPECT_EQ(swatches.front(), "Use brand color #100000");
    EXPECT_EQ(swatches.back(), "Use brand color #100023");
    EXPECT_EQ(panel->heading("Brand colors")->text(), "Colors · 24/24");
}

TEST_F(BrandPanelTest, AColorPaintsWhatCanTakeItInOneStep) {
    kit().addBrandColor("#7c3aed");
    auto panel = show();
    const auto rect = add(model::createRectLayer(canvas()));
    const auto line = add(model::createLineLayer(canvas()));
    model::selectLayers(editor->ui(), {});
    EXPECT_EQ(panel->colorHint("#7c3aed"), "#7c3aed");

    // `info` is the message expected when nothing can be painted; nullopt means that the colour is
    // applied without a word.
    struct Case {
        const char* what;
        std::vector<QString> selected;
        std::optional<QString> info;
    };
    const std::vector<Case> cases = {
        {"nothing selected", {}, QString("Select a shape or text to color it")},
        {"a shape and a line", {rect->id, line->id}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        model::selectLayers(editor->ui(), c.selected);
        const size_t toasts = toastCount();
        // Keeps the project object itself. An equal pointer afterwards proves that no new version
        // was made, which a comparison of single layers couldn't.
        const auto before = editor->project().project();
        QTest::mouseClick(byName(panel.get(), "Use brand color #7c3aed"), Qt::LeftButton);
        if (c.info) {
            expectToast(ToastKind::Info, *c.info, std::nullopt);
            EXPECT_EQ(editor->project().project(), before);
        } else {
            EXPECT_EQ(toastCount(), toasts);
            // The same click reaches each layer where it can show the colour: the rectangle in its
            // fill, the line in its stroke.
            EXPECT_EQ(layer(rect->id)->fill, model::Fill::solid("#7c3aed"));
            EXPECT_EQ(layer(line->id)->stroke.color, "#7c3aed");
            EXPECT_EQ(panel->colorHint("#7c3aed"), "Use #7c3aed on the selection");
            // One undo must take back both layers together, so the two changes have to be a single
            // step.
            editor->project().undo();
            EXPECT_EQ(editor->project().project(), before);
        }
    }
    // A group alone takes nothing.
    model::selectLayers(editor->ui(), {rect->id, line->id});
    // The same two layers that took the colour a moment ago are now inside a group, and the colour
    // isn't passed down to them.
    const auto group = model::groupSelectedLayers(editor->project(), editor->ui());
    model::selectLayers(editor->ui(), {group->id});
    QTest::mouseClick(byName(panel.get(), "Use brand color #7c3aed"), Qt::LeftButton);
    expectToast(ToastKind::Info, "Select a shape or text to color it", std::nullopt);
}

TEST_F(BrandPanelTest, TheProjectsColorsCanJoinTheKit) {
    add(model::createRectLayer(canvas(), [](model::Layer& l) { l.fill = model::Fill::solid("#ff0000"); }));
    auto panel = show();
    // The offer is there because the rectangle uses the colour and the kit doesn't hold it yet.
    auto* offer = byName(panel.get(), "Add #ff0000 to brand colors");
    ASSERT_NE(offer, nullptr);
    EXPECT_NE(byName<QWidget>(panel.get(), "From this project"), nullptr);
    ASSERT_NE(offer->findChild<Tooltip*>(), nullptr);
    EXPECT_EQ(offer->findChild<Tooltip*>()->text(), "Add #ff0000");
    QTest::mouseClick(offer, Qt::LeftButton);
    // The click changes the kit, which rebuilds both lists: the colour moves from the project's
    // offers to the swatches.
    settle();
    EXPECT_TRUE(kit().kit().colors.contains("#ff0000"));
    EXPECT_EQ(byName(panel.get(), "Add #ff0000 to brand colors"), nullptr);
    // A colour that the project starts using is offered at once, or when
    // the tab shows again.
    add(model::createRectLayer(canvas(), [](model::Layer& l) { l.fill = model::Fill::solid("#00ff00"); }));
    settle();
    EXPECT_NE(byName(panel.get(), "Add #00ff00 to brand colors"), nullptr);
    // Straight after the change, the hidden panel still has its old list. Showing it again must
    // bring the list up to date, or a colour used in the meantime would be missed.
    panel->hide();
    add(model::createRectLayer(canvas(), [](model::Layer& l) { l.fill = model::Fill::solid("#0000ff"); }));
    EXPECT_EQ(byName(panel.get(), "Add #0000ff to brand colors"), nullptr);
    panel->show();
    settle();
    EXPECT_NE(byName(panel.get(), "Add #0000ff to brand colors"), nullptr);
}

TEST_F(BrandPanelTest, FontsAreChosenUsedOnTextAndRemoved) {
    auto panel = show();
    EXPECT_EQ(panel->heading("Brand fonts")->text(), "Fonts · 0/8");
    // Two answers for two clicks: a text file, which is refused, then a real font. The second is
    // stored under another name, so "Acme Mono" can come from the file name alone and not from the
    // font inside.
    fontAnswers = {file("notes.txt", "hello"), file("Acme Mono.ttf", dejaVu("DejaVuSansMono.ttf"))};
    QTest::mouseClick(byName(panel.get(), "Add font"), Qt::LeftButton);
    expectToast(ToastKind::Error, "Couldn't add the font", QString("notes.txt must be a TTF, OTF, WOFF or WOFF2 font."));
    QTest::mouseClick(byName(panel.get(), "Add font"), Qt::LeftButton);
    settle();
    EXPECT_EQ(panel->heading("Brand fonts")->text(), "Fonts · 1/8");
    // Looked up after settle(), since adding a font rebuilds the rows. A row is a plain widget and
    // not a button, hence the type.
    QWidget* row = byName<QWidget>(panel.get(), "Acme Mono");
    ASSERT_NE(row, nullptr);

    const auto rect = add(model::createRectLayer(canvas()));
    model::selectLayers(editor->ui(), {rect->id});
    QTest::mouseClick(byName(row, "Use"), Qt::LeftButton);
    expectToast(ToastKind::Info, "Select a text layer to use this font", std::nullopt);
    // A selection without text must be turned away before the font is copied, or the project would
    // keep a font that nothing uses.
    EXPECT_TRUE(editor->assets().fontAssets().empty());

    const auto text = add(model::createTextLayer(canvas()));
    // With a mixed selection, the text takes the font and the rectangle doesn't stand in the way.
    model::selectLayers(editor->ui(), {text->id, rect->id});
    QTest::mouseClick(byName(row, "Use"), Qt::LeftButton);
    EXPECT_EQ(layer(text->id)->font.family, "Acme Mono");
    QTest::mouseClick(byName(row, "Use"), Qt::LeftButton);
    EXPECT_EQ(editor->assets().fontAssets().size(), 1u);  // copied into the project once

    // A kit that is full refuses the ninth.
    for (int i = 1; i < engine::maxBrandFonts; ++i)
        kit().addBrandFont({QStringLiteral("F%1.ttf").arg(i), "", dejaVu(), {}});
    // The path is passed straight to addFontFile, without the chooser. Seven fonts were added to
    // the first, so the kit holds its 8, and the same bytes under new names counted as new fonts.
    fontAnswers = {file("Ninth.ttf", dejaVu())};
    panel->addFontFile(fontAnswers.front());
    expectToast(ToastKind::Error, "Couldn't add the font", QString("A brand kit holds up to 8 fonts."));

    QAbstractButton* remove = byName(panel.get(), "Remove brand font Acme Mono");
    ASSERT_NE(remove, nullptr);
    ASSERT_NE(remove->findChild<Tooltip*>(), nullptr);
    EXPECT_EQ(remove->findChild<Tooltip*>()->text(), "Remove from brand kit");
    QTest::mouseClick(remove, Qt::LeftButton);
    settle();
    EXPECT_EQ(byName<QWidget>(panel.get(), "Acme Mono"), nullptr);
    // Eight less the one removed; the refused ninth left no trace.
    EXPECT_EQ(panel->heading("Brand fonts")->text(), "Fonts · 7/8");
}

TEST_F(BrandPanelTest, LogosAreChosenShownAndPlacedFromOneCopy) {
    auto panel = show();
    // A sound file first, to be refused for its kind, then a real picture for the second click.
    logoAnswers = {file("jingle.wav", fixtures::makeWav(0.1)), file("Acme mark.png", fixtures::makeImage(200, 100))};
    QTest::mouseClick(byName(panel.get(), "Add logo"), Qt::LeftButton);
    expectToast(ToastKind::Error, "Couldn't add the logo",
                QString("jingle.wav isn't an image. Logos can be PNG, JPG, WebP, SVG."));
    QTest::mouseClick(byName(panel.get(), "Add logo"), Qt::LeftButton);
    settle();
    EXPECT_EQ(panel->heading("Brand logos")->text(), "Logos · 1/20");
    ASSERT_EQ(kit().kit().logos.size(), 1u);
    const QString id = kit().kit().logos.front().id;
    // The picture of a logo may arrive some time after the tile. QTRY_VERIFY keeps handling events
    // until it is there or the time runs out.
    QTRY_VERIFY(panel->hasLogoPicture(id));

    auto* tile = byName(panel.get(), "Add logo Acme mark to the canvas");
    ASSERT_NE(tile, nullptr);
    QTest::mouseClick(tile, Qt::LeftButton);
    QTest::mouseClick(tile, Qt::LeftButton);
    const auto& layers = model::getActiveFrame(editor->project(), editor->ui())->layers;
    ASSERT_EQ(layers.size(), 2u);
    // Two clicks make two layers that share one asset, so placing a logo repeatedly doesn't store
    // its picture again.
    EXPECT_EQ(layers[0]->assetId, layers[1]->assetId);
    EXPECT_EQ(editor->assets().assets().size(), 1u);

    // Nineteen more beside the one chosen above fill the 20 places.
    for (int i = 1; i < engine::maxBrandLogos; ++i)
        kit().addBrandLogo({QStringLiteral("L%1.png").arg(i), "", fixtures::makeImage(4, 4), {}});
    panel->addLogoFile(file("more.png", fixtures::makeImage(4, 4)));
    expectToast(ToastKind::Error, "Couldn't add the logo", QString("A brand kit holds up to 20 logos."));

    // Removes the logo from the kit while two layers in the project still use its picture. The
    // panel drops its own copy; the project's must remain, or those layers would have nothing to
    // draw.
    byName(panel.get(), "Remove brand logo Acme mark")->click();
    settle();
    EXPECT_EQ(byName(panel.get(), "Add logo Acme mark to the canvas"), nullptr);
    EXPECT_FALSE(panel->hasLogoPicture(id));
    // The picture copied into the project stays there.
    EXPECT_EQ(editor->assets().assets().size(), 1u);
}

TEST_F(BrandPanelTest, AFontOrLogoThatCantBeImportedSaysWhyAndChangesNothing) {
    // The kit checks names and sizes; the bytes are read when they are used.
    kit().addBrandFont({"Damaged.ttf", "", QByteArray("not a font at all"), {}});
    // Accepted like the font above, although the bytes are no picture, so the failure comes with
    // the click on the tile.
    kit().addBrandLogo({"Damaged.png", "", QByteArray("not a picture"), {}});
    auto panel = show();
    const auto text = add(model::createTextLayer(canvas()));
    model::selectLayers(editor->ui(), {text->id});
    // Taken after the text layer is added and selected, so from here on a different pointer can
    // only mean that the failed import changed the project.
    const model::ProjectPtr before = editor->project().project();

    QWidget* row = byName<QWidget>(panel.get(), "Damaged");
    ASSERT_NE(row, nullptr);
    QTest::mouseClick(byName(row, "Use"), Qt::LeftButton);
    ASSERT_NE(lastToast(), nullptr);
    EXPECT_EQ(lastToast()->kind, ToastKind::Error);
    EXPECT_EQ(lastToast()->title, "Couldn't use the font");
    // The font is named without its extension, as its row shows it, while the logo's message below
    // gives the full file name.
    EXPECT_EQ(lastToast()->description, QString("Damaged couldn't be read as a font."));
    EXPECT_EQ(editor->project().project(), before);
    // Besides the unchanged project, no font may be left in the asset store by the failed attempt.
    EXPECT_TRUE(editor->assets().fontAssets().empty());

    // The last toast is still the font's error, so the count proves that the logo adds one of its
    // own.
    const size_t toasts = toastCount();
    QTest::mouseClick(byName(panel.get(), "Add logo Damaged to the canvas"), Qt::LeftButton);
    ASSERT_EQ(toastCount(), toasts + 1);
    EXPECT_EQ(lastToast()->kind, ToastKind::Error);
    EXPECT_EQ(lastToast()->title, "Couldn't add the logo");
    EXPECT_EQ(lastToast()->description, QString("Damaged.png couldn't be opened as an image."));
    EXPECT_EQ(editor->project().project(), before);
    EXPECT_TRUE(editor->assets().assets().empty());
}

// A store that refuses every write from now on, as a full disk would.
void refuseWrites(const QString& database) {
    // A second connection to the same database file, next to the one the editor has open.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(database).constData(), &db), SQLITE_OK);
    // One trigger for each kind of write. They become part of the database itself, so they also
    // bind the editor's connection and stay after this one is closed. Reading goes on as before.
    for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
        // RAISE(ABORT) stops the statement, takes back what it changed and makes it return an
        // error with this text.
        const std::string sql = std::string("CREATE TRIGGER refuse_") + event + " BEFORE " + event +
                                " ON keyval BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;";
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    }
    sqlite3_close(db);
}

TEST_F(BrandPanelTest, AChangeThatCantBeSavedSaysSo) {
    auto panel = show();
    kit().addBrandColor("#aabbcc");
    kit().addBrandFont({"Acme Sans.ttf", "", dejaVu(), {}});
    settle();
    // The colour and the font must be stored before this, as no write to the table succeeds
    // afterwards.
    refuseWrites(editor->context().keyval().path());

    struct Case {
        const char* button;
    };
    for (const Case& c : {Case{"Remove brand color #aabbcc"}, Case{"Remove brand font Acme Sans"}}) {
        SCOPED_TRACE(c.button);
        // Exactly one toast is expected for each removal, and both carry the same text, so the
        // count is needed to tell the second from the first.
        const size_t before = toastCount();
        QAbstractButton* remove = byName(panel.get(), c.button);
        ASSERT_NE(remove, nullptr);
        remove->click();
        settle();
        ASSERT_EQ(toastCount(), before + 1);
        EXPECT_EQ(lastToast()->kind, ToastKind::Error);
        EXPECT_EQ(lastToast()->title, "Couldn't save the brand kit");
        EXPECT_EQ(lastToast()->description, QString("The brand kit couldn't be written to this computer's storage."));
    }
    // The kit shows the change all the same.
    EXPECT_TRUE(kit().kit().colors.isEmpty());
    // The kit in memory and the panel have moved on although the storage hasn't: a failed write is
    // reported, not rolled back.
    EXPECT_EQ(byName(panel.get(), "Use brand color #aabbcc"), nullptr);
    EXPECT_EQ(byName<QWidget>(panel.get(), "Acme Sans"), nullptr);

    // Adding says so under its own title.
    panel->addColor("#112233");
    settle();
    // The reason is the same as for a removal, but the title names what the person was doing.
    EXPECT_EQ(lastToast()->title, "Couldn't add the color");
    EXPECT_EQ(lastToast()->description, QString("The brand kit couldn't be written to this computer's storage."));
}

TEST_F(BrandPanelTest, TheInspectorsColorFieldsOfferTheBrandColors) {
    kit().addBrandColor("#e11d48");
    // The inspector belongs to the editor and not to the brand panel, which isn't even shown in
    // this test. The two meet in the shared kit.
    auto* properties = find<properties::Inspector>("Properties");
    ASSERT_NE(properties, nullptr);
    auto fields = properties->findChildren<properties::ColorField*>();
    ASSERT_FALSE(fields.isEmpty());
    properties::ColorField* field = fields.front();
    // The swatches are looked for in the popover's content, which is separate from the field
    // itself.
    field->openPopover();
    EXPECT_NE(byName<QPushButton>(field->popoverContent(), "Brand #e11d48"), nullptr);
    // Closed before the kit changes, so that the next opening has to pick up the new colour.
    field->closePopover();
    // A colour added later is there the next time the picker opens.
    kit().addBrandColor("#0ea5e9");
    field->openPopover();
    EXPECT_NE(byName<QPushButton>(field->popoverContent(), "Brand #0ea5e9"), nullptr);
    field->closePopover();
}

TEST_F(BrandPanelTest, Screenshots) {
    if (!test_support::screenshotsWanted()) GTEST_SKIP() << "TOVASCO_SCREENSHOTS is not set";
    // Six colours with six digits and one with eight, so both lengths are seen as swatches.
    for (const char* c : {"#7c3aed", "#0ea5e9", "#f97316", "#10b981", "#111827", "#f5f5f4", "#e11d4880"})
        kit().addBrandColor(c);
    kit().addBrandFont({"Acme Sans.ttf", "", dejaVu(), {}});
    kit().addBrandFont({"Acme Serif Display.otf", "", dejaVu("DejaVuSerif.ttf"), {}});
    kit().addBrandLogo({"Acme mark.png", "", fixtures::makeImage(200, 100, "PNG", QColor("#7c3aed")), {}});
    kit().addBrandLogo({"Acme round.png", "", fixtures::makeImage(120, 120, "PNG", QColor("#0ea5e9")), {}});
    // A logo whose bytes can't be decoded, to show how its tile looks beside the good ones.
    kit().addBrandLogo({"broken.png", "", QByteArray("not a picture"), {}});
    add(model::createRectLayer(canvas(), [](model::Layer& l) { l.fill = model::Fill::solid("#fde047"); }));
    // The theme is applied before the panel is built, and each theme gets a panel of its own.
    for (const char* theme : {"dark", "light"}) {
        applyTheme(theme);
        auto panel = show();
        // Waits for the second logo, a valid picture. Waiting for the broken one would run until
        // the time is up.
        QTRY_VERIFY(panel->hasLogoPicture(kit().kit().logos[1].id));
        settle();
        test_support::saveScreenshot(panel.get(), QStringLiteral("brand-kit-%1").arg(theme));
        // The left panel at its narrowest.
        const QSize full = panel->size();
        // Changes the width alone and keeps the height, so the two pictures can be compared. The
        // full size is put back for the focus pictures that follow.
        panel->resize(224, full.height());
        settle();
        test_support::saveScreenshot(panel.get(), QStringLiteral("brand-kit-narrow-%1").arg(theme));
        panel->resize(full);
        settle();
        // The keyboard on a swatch and on a logo shows their remove buttons.
        byName(panel.get(), "Use brand color #0ea5e9")->setFocus(Qt::TabFocusReason);
        settle();
        // The remove button shows while the keyboard is on its swatch, and must be gone once the
        // focus has moved on to the logo.
        EXPECT_TRUE(byName(panel.get(), "Remove brand color #0ea5e9")->isVisible());
        test_support::saveScreenshot(panel.get(), QStringLiteral("brand-kit-swatch-focus-%1").arg(theme));
        byName(panel.get(), "Add logo Acme round to the canvas")->setFocus(Qt::TabFocusReason);
        settle();
        EXPECT_FALSE(byName(panel.get(), "Remove brand color #0ea5e9")->isVisible());
        test_support::saveScreenshot(panel.get(), QStringLiteral("brand-kit-logo-focus-%1").arg(theme));
    }
    // Puts back the theme that SetUp() starts with, as the loop ends on the light one.
    applyTheme("dark");
}
