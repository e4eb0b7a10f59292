// What the three account screens share: the header with the picture, the user's name and the
// selected customer's business name, the labelled fields, and saving the personal fields.
#pragma once

#include "app_export.h"
#include "Services/busyGuard.h"
#include "GlobalWidgets/appScreen.h"
#include "Models/anagraModel.h"
#include "Models/userModel.h"

#include <QCoro/QCoroTask>
#include <QMap>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// A single-line field under a small grey label, underlined grey and blue while focused.
class APP_EXPORT AccountField : public QWidget {
    Q_OBJECT
public:
    AccountField(const QString &label, bool editable, QWidget *parent = nullptr);
    QLineEdit *edit() const { return edit_; }
    QString label() const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void updateToolTip();
    QLabel *label_;
    QLineEdit *edit_;
};

class APP_EXPORT AccountForm : public AppScreen {
    Q_OBJECT
public:
    // The field with this label ("Nome", "Email", ...); nullptr when the screen has none.
    AccountField *field(const QString &label) const { return fields_.value(label); }
    QString text(const QString &label) const;
    QPushButton *saveButton() const { return save_; }
    QToolButton *refreshButton() const { return refresh_; }
    QLabel *nameLabel() const { return name_; }
    QLabel *businessLabel() const { return business_; }
    // "Errore ricezione dati!" while the profile request of the last drawing failed, else empty.
    QString errorText() const;
    // The notice that no profile could be read (the customer's fields are filled, the user's are
    // not), else empty.
    QString noticeText() const;
    bool loading() const;
    const User &profile() const { return profile_; }
    const Anagra &customer() const { return customer_; }

    // Draws the body again from a fresh profile request; texts already typed stay.
    void redraw();
    // "Salva": resumes once the outcome is on screen.
    QCoro::Task<void> save();

signals:
    // The fields have been filled from the profile requested at opening.
    void filled();
    // A drawing has ended with the content or the error on screen.
    void drawn();
    void saved(bool ok);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    struct Layout {
        QString title;
        int pictureSize = 90;
        bool underlineBusiness = true;
        bool pencilBadge = false;  // a badge on the picture (the picture itself never changes)
        QString vatLabel = QStringLiteral("P. Iva/Cod. fiscale");
        QList<QStringList> columns;  // field labels per column, left to right
        QList<int> columnStretch;
        int trailingStretch = 0;  // empty room after the last column, in the same units
        QSize saveSize{170, 50};
        int saveColumn = 0;
        int headerColumn = 0;
    };
    AccountForm(const Layout &layout, QWidget *parent);
    // Adds a screen's own control under the fields (and the "Salva" button) of a column.
    void addToColumn(int index, QWidget *w, Qt::Alignment alignment = {});
    // Subclasses call this last in their constructor.
    void start();
    // A drawing has succeeded with this profile.
    virtual void profileDrawn(const User &) {}

private:
    class QBoxLayout *row_ = nullptr;
    // Side by side when the area is at least as wide as the columns need, else one under another.
    void arrangeColumns(int shown);
    QCoro::Task<void> open();
    QCoro::Task<void> draw();
    QWidget *buildHeader(const Layout &layout);
    void fill(const User &user);
    void fillCustomer();
    void setField(const QString &label, const QString &value);
    void showHeader();

    QMap<QString, AccountField *> fields_;
    QList<QVBoxLayout *> columns_;
    QString vatLabel_;
    User profile_;
    User shownProfile_;
    Anagra customer_;
    QStackedWidget *pages_;
    QWidget *content_;
    QWidget *scroll_;
    QLabel *error_;
    QLabel *notice_;
    QWidget *spinner_;
    QLabel *name_ = nullptr;
    QLabel *business_ = nullptr;
    QPushButton *save_ = nullptr;
    QToolButton *refresh_ = nullptr;
    int drawing_ = 0;
    bool filled_ = false;
    bool openFailed_ = false;
    BusyGuard saving_;
};
