// The side menu frame every area shares: entries top to bottom, the square logo at the bottom,
// sliding in over the screen from the left.
#pragma once

#include "app_export.h"
#include "appContext.h"
#include "constants.h"

#include <QIcon>
#include <QMargins>
#include <QWidget>

class QPushButton;
class QVBoxLayout;

class APP_EXPORT NavDrawer : public QWidget {
    Q_OBJECT
public:
    // context: what the screens the drawer opens share, the login screen after "Logout" included.
    NavDrawer(QWidget *screen, const AppContext &context);
    ~NavDrawer() override;
    // An entry; an empty text makes a blank row. Returns the button (objectName = text).
    QPushButton *addEntry(const QString &text, const QIcon &icon = QIcon(),
                          const TextStyle &style = TEXTSTYLE_NAVBAR_GREY);
    void addBlank(int height = 48);
    // "Logout" and "Info APP", the same in every drawer.
    void addSignOutAndInfo();
    void finish();  // puts the logo under the entries

    bool isOpen() const { return isVisible(); }
    void openDrawer();
    void closeDrawer();
    QPushButton *entry(const QString &text) const;
    const AppContext &context() const { return context_; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool focusNextPrevChild(bool next) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    AppContext context_;
    QWidget *panel_;
    QVBoxLayout *entries_;
    class QScrollArea *entriesScroll_;
    class QLabel *logo_ = nullptr;
    void fitLogo();
    // The screen's own margins, while it is pushed aside by the open panel.
    QMargins screenMargins_;
    bool pushedAside_ = false;
};

// Signs out (the sequence every drawer runs) and shows the login screen in place of everything.
APP_EXPORT void signOutFrom(QWidget *screen, const AppContext &context);
// Opens the information screen on top of screen.
APP_EXPORT void openInfoApp(QWidget *screen);
// A symbol drawn for drawer entries, tiles and buttons; name is one of "home", "logout", "info",
// "account", "orders", "documents", "invoice", "cart", "shop", "bag", "admin", "truck", "service",
// "history", "loan", "sell", "print", "download", "upload", "place", "qr", "filter", "navigation", "phone",
// "check", "refresh", "clear", "camera", "delete".
APP_EXPORT QIcon symbolIcon(const QString &name, const QColor &color = greyLogo);
