#pragma once
// The icon of an animatable property, drawn from the outline icon set in the
// property's own colour, and a small widget that shows it.

#include <QIcon>
#include <QString>
#include <QWidget>

namespace tovasco::ui::animation {

// The outline icon's name for a property ("Move" for position); a generic
// one for ids outside the registry.
QString propertyIconName(const QString& propertyId);
// The property's colour from the registry (the text colour for unknown ids).
QIcon propertyIcon(const QString& propertyId);

class PropertyIcon : public QWidget {
    Q_OBJECT
public:
    explicit PropertyIcon(const QString& propertyId, int side = 16, QWidget* parent = nullptr);
    QString property() const { return property_; }
    QSize sizeHint() const override { return {side_, side_}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString property_;
    int side_;
    QIcon icon_;
};

}  // namespace tovasco::ui::animation
