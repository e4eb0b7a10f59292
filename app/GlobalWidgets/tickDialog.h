// A dialog of tick boxes with a title and "chiudi", as the list filters use it.
#pragma once

#include "app_export.h"
#include "GlobalWidgets/Overlay.h"

#include <functional>
#include <optional>

class QCheckBox;
class QPushButton;

// "chiudi" closes it with what onClose gives and does nothing when that is none; a click outside
// closes it without a value.
class APP_EXPORT TickDialog : public Overlay {
    Q_OBJECT
public:
    TickDialog(QWidget *context, const QString &title, std::function<std::optional<QString>()> onClose);
    QCheckBox *addTick(const QString &text, bool ticked);
    QList<QCheckBox *> ticks() const { return ticks_; }
    QPushButton *closeButton() const { return close_; }

private:
    QList<QCheckBox *> ticks_;
    QPushButton *close_;
};
