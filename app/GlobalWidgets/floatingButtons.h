// Round action buttons stacked at the bottom right of a screen, above its content.
#pragma once

#include "app_export.h"

#include <QColor>
#include <QWidget>

class QToolButton;
class QVBoxLayout;

class APP_EXPORT FloatingButtons : public QWidget {
    Q_OBJECT
public:
    // Follows screen's size and stays on top of its other children.
    explicit FloatingButtons(QWidget *screen, int side = 75);
    // Added below the previous ones: the icon above the word, which is also the tooltip and the
    // accessible name.
    QToolButton *addButton(const QIcon &icon, const QString &word, const QString &objectName,
                           const QColor &background, const QColor &textColour = Qt::white);
    // Room kept free under the buttons (a bar at the bottom of the screen).
    void setBottomInset(int pixels);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();
    QVBoxLayout *column_;
    int side_;
    int bottomInset_ = 0;
};
