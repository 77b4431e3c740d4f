#pragma once
// The sections of the layer inspector that belong to one kind of layer
// (Polygon, Star, Line, Icon, Image, Video, Group), the Repeat section of
// every layer and the Component section of linked groups, and the icon
// picker dialog. Every edit goes through the section's update path as one
// undo step of this layer, and only while the layer keeps its kind.

#include "features/properties/properties_parts.h"
#include "features/library/icon_browser.h"
#include "shell/primitives/dialog.h"

#include <QPointer>
#include <QStringList>
#include <functional>

namespace tovasco::ui::properties {

// What the sections ask of the window; tests replace them.
struct KindSectionHooks {
    // The files a person chose in a chooser titled `title` for `filter`
    // (a file dialog name filter); empty when cancelled.
    std::function<QStringList(QWidget* parent, const QString& title, const QString& filter)> chooseFiles;
    // Asks the canvas to enter crop mode for the layer ("tovasco:crop").
    std::function<void(Editor& editor, const QString& layerId)> requestCrop;
};
KindSectionHooks& kindSectionHooks();

// The kind's own section, or null for kinds without one (text has its own).
LayerSection* makeKindSection(const InspectorEnv& env, const model::Layer& layer, QWidget* parent);
// "Repeat", for every layer.
LayerSection* makeRepeatSection(const InspectorEnv& env, QWidget* parent);
// "Component": shown while the group is linked to a component.
LayerSection* makeComponentSection(const InspectorEnv& env, QWidget* parent);

class PolygonSection : public LayerSection {
    Q_OBJECT
public:
    PolygonSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

class StarSection : public LayerSection {
    Q_OBJECT
public:
    StarSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

class LineSection : public LayerSection {
    Q_OBJECT
public:
    LineSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

// The icon picker: an icon browser in a dialog; picking a tile reports the
// icon's name and style and closes it. The browser exists only while open.
class IconPickerDialog : public DialogContent {
    Q_OBJECT
public:
    explicit IconPickerDialog(QWidget* parent = nullptr, const QString& title = QStringLiteral("Add an icon"),
                              const QString& initialStyle = QStringLiteral("outline"));
    std::function<void(const QString& name, const QString& style)> onPick;
    std::function<void(bool open)> onOpenChange;
    IconBrowser* browser() const { return browser_; }
    void setOpen(bool open);

private:
    void opened(bool open);
    QString style_;
    QWidget* holder_;
    QPointer<IconBrowser> browser_;
};

class IconSection : public LayerSection {
    Q_OBJECT
public:
    IconSection(const InspectorEnv& env, QWidget* parent = nullptr);
    ~IconSection() override;
    IconPickerDialog* picker() const { return picker_; }

private:
    void switchStyle();
    void openPicker();
    QPointer<IconPickerDialog> picker_;
};

class ImageSection : public LayerSection {
    Q_OBJECT
public:
    ImageSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

class VideoSection : public LayerSection {
    Q_OBJECT
public:
    VideoSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

class GroupSection : public LayerSection {
    Q_OBJECT
public:
    GroupSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

class RepeatSection : public LayerSection {
    Q_OBJECT
public:
    RepeatSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

class ComponentSection : public LayerSection {
    Q_OBJECT
public:
    ComponentSection(const InspectorEnv& env, QWidget* parent = nullptr);
};

}  // namespace tovasco::ui::properties
