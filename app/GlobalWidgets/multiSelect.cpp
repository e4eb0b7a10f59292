/*
 * Lets the user tick several options in a popup menu and keeps the picks in choices_, from which
 * the button's text is made. A press on a row triggers its action, which flips the tick and calls
 * toggle(); toggle() changes the list, refreshes the button and emits choicesChanged().
 * setOptions() and setChoices() refresh without emitting. The menu is built anew at each opening
 * from options_ and choices_.
 */
#include "GlobalWidgets/multiSelect.h"

#include "constants.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A menu whose ticks toggle in place: choosing three entries must not take three openings.
class StayOpenMenu : public QMenu {
public:
    using QMenu::QMenu;

protected:
    // QMenu's own handler would close the menu after the trigger, so it is skipped for an enabled
    // checkable row; releases elsewhere keep the usual behaviour.
    void mouseReleaseEvent(QMouseEvent *event) override {
        if (QAction *a = actionAt(event->position().toPoint()); a && a->isCheckable() && a->isEnabled()) {
            a->trigger();
            return;
        }
        QMenu::mouseReleaseEvent(event);
    }
    void keyPressEvent(QKeyEvent *event) override {
        // The same for the keys that choose a row; others, arrows and Escape among them, go to
        // QMenu.
        const bool choose = event->key() == Qt::Key_Space || event->key() == Qt::Key_Return ||
                            event->key() == Qt::Key_Enter;
        if (choose && activeAction() && activeAction()->isCheckable()) {
            activeAction()->trigger();
            return;
        }
        QMenu::keyPressEvent(event);
    }
};

}  // namespace

MultiSelectField::MultiSelectField(const QString &hint, int boxHeight, QWidget *parent)
    : QWidget(parent), hint_(hint) {
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    button_ = new QPushButton(this);
    button_->setObjectName(QStringLiteral("field"));
    button_->setFixedHeight(boxHeight);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 6px 14px; background: #F5F5F5;"
                                          " border: 1px solid #D0D0D0; border-radius: 12px; %1 }"
                                          "QPushButton:focus { border: 2px solid %2; }")
                               .arg(TextStyle{blackText, 16, 600}.css(), greyLogo.name()));
    col->addWidget(button_);
    connect(button_, &QPushButton::clicked, this, &MultiSelectField::openMenu);
    refresh();
}

// Choices absent from the new options stay chosen, and a menu already open keeps its rows.
void MultiSelectField::setOptions(const QStringList &options) {
    options_ = options;
    refresh();
}

void MultiSelectField::setChoices(const QStringList &choices) {
    choices_ = choices;
    refresh();
}

// With A and B chosen, toggling A twice leaves B, A: a removed option comes back at the end.
void MultiSelectField::toggle(const QString &option) {
    if (choices_.contains(option))
        choices_.removeAll(option);
    else
        choices_.append(option);
    refresh();
    emit choicesChanged(choices_);
}

QString MultiSelectField::shownText() const {
    return choices_.isEmpty() ? hint_ : choices_.join(QStringLiteral(" , "));
}

void MultiSelectField::refresh() {
    // The box may be only one line high: the whole list stays readable in the tooltip.
    const QString text = shownText();
    // A button 200 pixels wide leaves 160 for the text; the floor of 80 serves buttons narrower
    // than 120.
    button_->setText(
        controlText(button_->fontMetrics().elidedText(text, Qt::ElideRight, std::max(80, button_->width() - 40))));
    button_->setToolTip(choices_.isEmpty() ? QString() : text);
    button_->setAccessibleName(text);
}

void MultiSelectField::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    refresh();
}

QMenu *MultiSelectField::menu() const { return menu_.data(); }

void MultiSelectField::openMenu() {
    if (menu_) return;
    auto *menu = new StayOpenMenu(this);
    menu->setObjectName(QStringLiteral("menu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setMinimumWidth(button_->width());
    menu->setStyleSheet(TextStyle{blackText, 16, 500}.css());
    for (const QString &option : options_) {
        QAction *a = menu->addAction(controlText(option));
        a->setCheckable(true);
        a->setChecked(choices_.contains(option));
        // The option is copied into the lambda: the action's text has gone through controlText(),
        // and options_ may be replaced while the menu is open.
        connect(a, &QAction::triggered, this, [this, option] { toggle(option); });
    }
    if (options_.isEmpty()) menu->addAction(QStringLiteral("Nessuna voce disponibile"))->setEnabled(false);
    menu_ = menu;
    menu->popup(button_->mapToGlobal(QPoint(0, button_->height())));
}
