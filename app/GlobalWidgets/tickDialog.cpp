#include "GlobalWidgets/tickDialog.h"

#include "constants.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A tick that answers a press anywhere on its row, not only on the box and its words: the
// dialogs are used with gloves and on touch screens in the warehouse.
class RowCheckBox : public QCheckBox {
public:
    using QCheckBox::QCheckBox;

protected:
    bool hitButton(const QPoint &pos) const override { return rect().contains(pos); }
};

}  // namespace

TickDialog::TickDialog(QWidget *context, const QString &title, std::function<std::optional<QString>()> onClose)
    : Overlay(context, true) {
    setObjectName(QStringLiteral("TickDialog"));
    card()->setMinimumWidth(320);
    auto *heading = styledLabel(title, TextStyle{blackText, 20, 700}, card());
    heading->setObjectName(QStringLiteral("title"));
    heading->setAlignment(Qt::AlignCenter);
    cardLayout()->addWidget(heading);
    close_ = textButton(QStringLiteral("chiudi"), BTN_TEXT_RED_STYLE, card());
    close_->setObjectName(QStringLiteral("chiudi"));
    actionsLayout()->addWidget(close_, 0, Qt::AlignRight);
    connect(close_, &QPushButton::clicked, this, [this, onClose = std::move(onClose)] {
        if (const std::optional<QString> value = onClose()) finish(*value);
    });
}

QCheckBox *TickDialog::addTick(const QString &text, bool ticked) {
    // A carrier's name is the server's text: "&" in it is shown, not taken for a shortcut.
    auto *box = new RowCheckBox(controlText(text), card());
    box->setAccessibleName(text);
    box->setChecked(ticked);
    box->setStyleSheet(QStringLiteral("QCheckBox { %1 spacing: 12px; padding: 4px 0; }"
                                      "QCheckBox::indicator { width: 22px; height: 22px; }")
                           .arg(TEXTSTYLE_NAVBAR_GREY_BOLD.css()));
    // In the order added; "chiudi" stays in sight under them.
    cardLayout()->addWidget(box);
    if (ticks_.isEmpty()) box->setFocus();
    ticks_.append(box);
    return box;
}
