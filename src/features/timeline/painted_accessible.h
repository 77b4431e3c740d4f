#pragma once
// Items a view paints itself (bars, clips, handles) offered to assistive
// technology as children of the view: each part is found again by its item's
// id, so it stays the same interface while the view repaints and rebuilds.

#include <QAccessibleInterface>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWidget>
#include <map>

namespace tovasco::ui {

// One painted part: no object, no children; the view is its parent.
class PaintedPartAccessible : public QAccessibleInterface {
public:
    explicit PaintedPartAccessible(QWidget* view) : view_(view) {}
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return view_ ? view_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    void setText(QAccessible::Text, const QString&) override {}

protected:
    // A rectangle of the view in screen coordinates.
    QRect onScreen(const QRect& r) const { return view_ ? QRect(view_->mapToGlobal(r.topLeft()), r.size()) : QRect(); }
    QPointer<QWidget> view_;
};

// The view: its painted parts first (`partsPerItem` for each item, in item
// order), then its real child widgets.
class PaintedPartsAccessible : public QAccessibleWidget {
public:
    PaintedPartsAccessible(QWidget* view, int partsPerItem)
        : QAccessibleWidget(view, QAccessible::Grouping), parts_(partsPerItem) {}
    ~PaintedPartsAccessible() override {
        for (const auto& [key, unique] : ids_)
            if (QAccessible::accessibleInterface(unique)) QAccessible::deleteAccessibleInterface(unique);
    }

    int childCount() const override { return painted() + QAccessibleWidget::childCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0) return nullptr;
        if (index >= painted()) return QAccessibleWidget::child(index - painted());
        const QString id = itemId(index / parts_);
        const auto key = std::make_pair(id, index % parts_);
        auto it = ids_.find(key);
        if (it == ids_.end() || !QAccessible::accessibleInterface(it->second))
            it = ids_.insert_or_assign(key, QAccessible::registerAccessibleInterface(makePart(id, index % parts_)))
                     .first;
        return QAccessible::accessibleInterface(it->second);
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < painted(); ++i)
            if (this->child(i) == child) return i;
        const int other = QAccessibleWidget::indexOfChild(child);
        return other < 0 ? -1 : other + painted();
    }

protected:
    virtual int itemCount() const = 0;
    virtual QString itemId(int item) const = 0;
    virtual QAccessibleInterface* makePart(const QString& id, int part) const = 0;

private:
    int painted() const { return itemCount() * parts_; }
    int parts_;
    mutable std::map<std::pair<QString, int>, QAccessible::Id> ids_;
};

}  // namespace tovasco::ui
