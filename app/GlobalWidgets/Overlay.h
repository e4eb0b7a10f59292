// A modal layer over the whole window with a card in the middle: the base of every dialog and of
// the loader. Awaitable: exec() resumes with the value the layer was closed with. The card never
// grows past the window: its content scrolls inside it, and its action row stays in sight.
#pragma once

#include "app_export.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariant>
#include <QWidget>

class QVBoxLayout;

class APP_EXPORT Overlay : public QWidget {
    Q_OBJECT
public:
    // The layer covers context's window. dismissible: a click outside the card, or Esc, closes it
    // with an invalid value.
    Overlay(QWidget *context, bool dismissible);
    ~Overlay() override;

    QWidget *card() const { return card_; }
    // The content, top to bottom; it scrolls when the card would not fit the window.
    QVBoxLayout *cardLayout() const { return cardLayout_; }
    // The dialog's buttons, under the content and always in sight.
    QVBoxLayout *actionsLayout() const { return actionsLayout_; }
    // Whether the content needs more height than the window leaves it.
    bool scrolls() const;
    bool dismissible() const { return dismissible_; }
    bool isFinished() const { return finished_; }

    // Shows the layer and waits until it closes; the layer deletes itself afterwards.
    QCoro::Task<QVariant> exec();
    void open();  // shows without waiting (the loader)

public slots:
    void finish(const QVariant &result = {});

signals:
    void finished(const QVariant &result);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeCard();
    QWidget *card_;
    class QScrollArea *scroll_;
    QWidget *content_;
    QWidget *actions_;
    QVBoxLayout *cardLayout_;
    QVBoxLayout *actionsLayout_;
    bool dismissible_;
    bool finished_ = false;
    QPointer<QWidget> previousFocus_;
};

// Layers that hold the keyboard while they are open (dialogs, the loader, the drawer): the
// newest layer of a window takes every key and shortcut, Tab cycles inside it, and focus that
// moves behind it is brought back. The screens under it take no input until it closes.
namespace modalLayer {
// A layer calls enter when it is shown and leave when it is hidden or destroyed.
APP_EXPORT void enter(QWidget *layer);
APP_EXPORT void leave(QWidget *layer);
// The newest open layer on window, nullptr when none.
APP_EXPORT QWidget *top(const QWidget *window);
// Moves the focus to the next (or previous) focusable widget inside layer, wrapping around; the
// layer itself takes it when it has none. For focusNextPrevChild of a layer.
APP_EXPORT bool cycleFocus(QWidget *layer, bool next);
}  // namespace modalLayer

// A button filled with background and bold text (white unless said otherwise).
APP_EXPORT class QPushButton *filledButton(const QString &text, const QColor &background, QWidget *parent = nullptr,
                                           const QColor &textColour = Qt::white);
// A grey button with white bold text: the dialogs' and forms' main action.
APP_EXPORT class QPushButton *greyButton(const QString &text, QWidget *parent = nullptr);
// The same in the brand red: actions that stand out ("Stampa DDT", "Svuota", ...).
APP_EXPORT class QPushButton *redButton(const QString &text, QWidget *parent = nullptr);
// A flat text button in a text style (dialog actions such as "Chiudi").
APP_EXPORT class QPushButton *textButton(const QString &text, const struct TextStyle &style, QWidget *parent = nullptr);
