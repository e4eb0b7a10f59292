#include "Screens/3_Clients/Account/accountForm.h"

#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/formFields.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "constants.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kFieldWidth = 450;

// The order in which every field is filled and shown when a screen lists them all.
const QStringList kEditable{QStringLiteral("Nome"), QStringLiteral("Cognome"), QStringLiteral("Email"),
                            QStringLiteral("Telefono")};

}  // namespace

// --- field ------------------------------------------------------------------------------------

AccountField::AccountField(const QString &label, bool editable, QWidget *parent) : QWidget(parent) {
    setObjectName(label);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 4, 0, 4);
    col->setSpacing(0);
    label_ = styledLabel(label, TextStyle{greyLogo, 17, 500}, this);
    edit_ = new QLineEdit(this);
    edit_->setObjectName(QStringLiteral("edit"));
    edit_->setAccessibleName(label);
    edit_->setEnabled(editable);
    edit_->setFont(TextStyle{greyLogo, 19, 700}.font());
    edit_->setStyleSheet(QStringLiteral("QLineEdit { color: %1; background: transparent; border: none; "
                                        "border-bottom: 1px solid %2; padding: 4px 0; }"
                                        "QLineEdit:focus { border-bottom: 2px solid #2196F3; }"
                                        "QLineEdit:disabled { color: %3; }")
                             .arg(greyLogo.name(), greyFormText.name(), greyFormText.name()));
    col->addWidget(label_);
    col->addWidget(edit_);
    setFixedWidth(kFieldWidth);
    setFocusProxy(edit_);
    // A read-only field cannot be scrolled by the user, so a text longer than the field (a
    // registry name or address) is offered whole as its tooltip.
    connect(edit_, &QLineEdit::textChanged, this, &AccountField::updateToolTip);
    // What "Salva" sends is what the field shows: a paste too long is refused, never cut.
    refuseLongerThan(edit_);
    connect(edit_, &QLineEdit::inputRejected, this,
            [this] { CustomSnackBar::show(this, tooLongText(kMaxFieldChars), 2000); });
}

void AccountField::updateToolTip() {
    const QString text = edit_->text();
    // The line edit's own inner margin on either side of its text.
    const int room = edit_->contentsRect().width() - 4;
    edit_->setToolTip(edit_->fontMetrics().horizontalAdvance(text) > room ? text : QString());
}

void AccountField::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    updateToolTip();
}

QString AccountField::label() const { return label_->text(); }

// --- screen -----------------------------------------------------------------------------------

AccountForm::AccountForm(const Layout &layout, QWidget *parent) : AppScreen(parent), vatLabel_(layout.vatLabel) {
    refresh_ = appbarButton(refreshIcon(), QStringLiteral("Aggiorna"), QStringLiteral("refresh"));
    connect(refresh_, &QToolButton::clicked, this, &AccountForm::redraw);
    setTitle(layout.title, {refresh_});

    pages_ = new QStackedWidget(this);
    auto *scroll = new QScrollArea(pages_);
    scroll->setObjectName(QStringLiteral("content"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    content_ = new QWidget(scroll);
    content_->setObjectName(QStringLiteral("contentBody"));
    auto *page = new QVBoxLayout(content_);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    // Shown while no profile has been read: the fields of the stored customer are there, the
    // user's own are not, and "Salva" waits for them.
    notice_ = styledLabel(QStringLiteral("Impossibile leggere il profilo. Aggiorna la pagina per riprovare."),
                          TextStyle{redLogo, 17, 600}, content_);
    notice_->setObjectName(QStringLiteral("profileNotice"));
    notice_->setWordWrap(true);
    notice_->setContentsMargins(40, 16, 40, 0);
    notice_->hide();
    page->addWidget(notice_);
    auto *row = new QBoxLayout(QBoxLayout::LeftToRight);
    page->addLayout(row, 1);
    row_ = row;
    row->setContentsMargins(40, 24, 40, 24);
    row->setSpacing(40);
    for (int c = 0; c < layout.columns.size(); ++c) {
        auto *col = new QVBoxLayout;
        col->setSpacing(6);
        if (c == layout.headerColumn) {
            col->addWidget(buildHeader(layout));
            col->addSpacing(12);
        }
        for (const QString &label : layout.columns.at(c)) {
            auto *f = new AccountField(label, kEditable.contains(label), content_);
            fields_.insert(label, f);
            col->addWidget(f);
        }
        if (c == layout.saveColumn) {
            save_ = greyButton(QStringLiteral("Salva"), content_);
            save_->setObjectName(QStringLiteral("save"));
            save_->setFixedSize(layout.saveSize);
            save_->setAutoDefault(true);
            col->addSpacing(16);
            col->addWidget(save_);
        }
        columns_.append(col);
        row->addLayout(col, layout.columnStretch.value(c, 1));
        col->addStretch();
    }
    if (layout.trailingStretch > 0) row->addStretch(layout.trailingStretch);
    scroll->setWidget(content_);
    scroll_ = scroll;
    // The columns stand side by side where the area is wide enough for them and one under the
    // other where it is not (an 800 wide window), so "Salva" never lies past the right edge.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->installEventFilter(this);
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
    save_->setEnabled(false);

    error_ = styledLabel(QStringLiteral("Errore ricezione dati!"), txtBlack18Bold, pages_);
    error_->setObjectName(QStringLiteral("error"));
    error_->setAlignment(Qt::AlignCenter);
    auto *spinnerPage = new QWidget(pages_);
    auto *spinnerLayout = new QVBoxLayout(spinnerPage);
    spinnerLayout->addWidget(new Spinner(spinnerPage), 0, Qt::AlignCenter);
    spinner_ = spinnerPage;
    pages_->addWidget(scroll);
    pages_->addWidget(error_);
    pages_->addWidget(spinner_);
    pages_->setCurrentWidget(spinner_);
    body()->addWidget(pages_, 1);
}

bool AccountForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::Resize && watched == static_cast<QScrollArea *>(scroll_)->viewport())
        arrangeColumns(static_cast<QResizeEvent *>(event)->size().width());
    return AppScreen::eventFilter(watched, event);
}

void AccountForm::arrangeColumns(int shown) {
    // The width the columns need side by side, added up from the columns themselves: what they
    // hold changes once the texts arrive, while the area keeps its size.
    int needed = row_->contentsMargins().left() + row_->contentsMargins().right();
    for (int c = 0; c < columns_.size(); ++c)
        needed += columns_.at(c)->minimumSize().width() + (c > 0 ? row_->spacing() : 0);
    const auto direction = needed <= shown ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (row_->direction() != direction) row_->setDirection(direction);
}

QWidget *AccountForm::buildHeader(const Layout &layout) {
    const int pictureSize = layout.pictureSize;
    const bool underlineBusiness = layout.underlineBusiness;
    auto *header = new QWidget(content_);
    header->setObjectName(QStringLiteral("header"));
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(20);
    auto *picture = new QLabel(header);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedSize(pictureSize, pictureSize);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(
        QPixmap(QStringLiteral(":/assets/images/logoFD.png"))
            .scaled(pictureSize * 2 / 3, pictureSize * 2 / 3, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setStyleSheet(QStringLiteral("QLabel { background: white; border-radius: %1px; }").arg(pictureSize / 2));
    auto *shadow = new QGraphicsDropShadowEffect(picture);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 50));
    picture->setGraphicsEffect(shadow);
    auto *pictureBox = new QWidget(header);
    pictureBox->setFixedSize(pictureSize + 4, pictureSize + 4);
    picture->setParent(pictureBox);
    picture->move(2, 2);
    if (layout.pencilBadge) {
        // No picture of the user is stored anywhere, so the badge only marks the spot.
        QPixmap pm(64, 64);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(greyLogo);
        p.drawEllipse(QRectF(2, 2, 60, 60));
        p.setPen(QPen(Qt::white, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(
            QPolygon({QPoint(20, 44), QPoint(22, 36), QPoint(40, 18), QPoint(46, 24), QPoint(28, 42), QPoint(20, 44)}));
        p.end();
        auto *badge = new QLabel(pictureBox);
        badge->setObjectName(QStringLiteral("pencilBadge"));
        badge->setPixmap(pm.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        badge->setFixedSize(32, 32);
        badge->move(pictureSize - 30, pictureSize - 30);
    }
    row->addWidget(pictureBox);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(6);
    // The user's name and the customer's business name (registry names run past 100 characters)
    // wrap onto more lines rather than widen the header past the column and the screen.
    name_ = styledLabel(QString(), TextStyle{greyLogo, 20, 600}, header);
    name_->setObjectName(QStringLiteral("name"));
    name_->setWordWrap(true);
    QFont businessFont = TextStyle{greyFormText, 17, 500}.font();
    businessFont.setUnderline(underlineBusiness);
    business_ = styledLabel(QString(), TextStyle{greyFormText, 17, 500}, header);
    business_->setObjectName(QStringLiteral("business"));
    business_->setFont(businessFont);
    business_->setWordWrap(true);
    texts->addStretch();
    texts->addWidget(name_);
    texts->addWidget(business_);
    texts->addStretch();
    row->addLayout(texts, 1);
    return header;
}

void AccountForm::addToColumn(int index, QWidget *w, Qt::Alignment alignment) {
    QVBoxLayout *col = columns_.value(index);
    if (!col) return;
    w->setParent(content_);
    // Above the stretch that closes the column.
    col->insertWidget(col->count() - 1, w, 0, alignment);
}

void AccountForm::start() {
    open();
    redraw();
}

QString AccountForm::text(const QString &label) const {
    const AccountField *f = field(label);
    return f ? f->edit()->text() : QString();
}

QString AccountForm::errorText() const { return pages_->currentWidget() == error_ ? error_->text() : QString(); }

QString AccountForm::noticeText() const { return notice_->isHidden() ? QString() : notice_->text(); }

bool AccountForm::loading() const { return pages_->currentWidget() == spinner_; }

void AccountForm::showHeader() {
    name_->setText(shownProfile_.first_name + QLatin1Char(' ') + shownProfile_.last_name);
    business_->setText(customer_.ragSoc.toUpper());
    arrangeColumns(static_cast<QScrollArea *>(scroll_)->viewport()->width());
}

QCoro::Task<void> AccountForm::open() {
    QPointer<AccountForm> self(this);
    const std::optional<Anagra> customer = co_await anagraModel::readStoredAnagra();
    if (!self) co_return;
    customer_ = customer.value_or(Anagra{});
    showHeader();
    fillCustomer();
    User user;
    try {
        user = co_await userModel::fetchUserdata();
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!self) co_return;
    // An empty profile (refused or failed request) is not the user's: filling the fields with it
    // would let "Salva" overwrite the real names with nothing.
    if (user.username.isEmpty()) {
        openFailed_ = true;
        notice_->show();
    } else {
        fill(user);
    }
}

void AccountForm::setField(const QString &label, const QString &value) {
    AccountField *f = field(label);
    if (!f) return;
    f->edit()->setText(value);
    // A text longer than the field shows from its start, not its end where setText() leaves
    // the cursor: a read-only field can never be scrolled back by the user.
    f->edit()->setCursorPosition(0);
}

void AccountForm::fillCustomer() {
    // The stored record is known whatever the profile request does.
    setField(QStringLiteral("Ragione sociale"), customer_.ragSoc);
    setField(vatLabel_, customer_.parIva);
    setField(QStringLiteral("Telefono"), customer_.telefono);
    setField(QStringLiteral("Indirizzo"), customer_.indir);
    setField(QStringLiteral("Città"), customer_.citta);
    setField(QStringLiteral("CAP"), customer_.cap);
    setField(QStringLiteral("Agente"), customer_.nomeAgente);
}

void AccountForm::fill(const User &user) {
    profile_ = user;
    filled_ = true;
    // Saving sends the profile's own fields: it waits until a profile has been read.
    save_->setEnabled(true);
    notice_->hide();
    setField(QStringLiteral("Username"), user.username);
    setField(QStringLiteral("Nome"), user.first_name);
    setField(QStringLiteral("Cognome"), user.last_name);
    setField(QStringLiteral("Email"), user.email);
    emit filled();
}

void AccountForm::redraw() { draw(); }

QCoro::Task<void> AccountForm::draw() {
    QPointer<AccountForm> self(this);
    const int drawing = ++drawing_;
    pages_->setCurrentWidget(spinner_);
    User user;
    bool failed = false;
    try {
        user = co_await userModel::fetchUserdata();
    } catch (const std::exception &e) {
        logError(e);
        failed = true;
    }
    if (!self || drawing != drawing_) co_return;
    if (failed) {
        pages_->setCurrentWidget(error_);
    } else {
        shownProfile_ = user;
        showHeader();
        // The profile asked for at opening never came: this one fills the fields instead, so a
        // refresh recovers and a save never sends empty names over the real ones.
        if (!filled_ && openFailed_ && !user.username.isEmpty()) fill(user);
        profileDrawn(user);
        pages_->setCurrentWidget(scroll_);
    }
    emit drawn();
}

QCoro::Task<void> AccountForm::save() {
    auto hold = saving_.tryHold();
    if (!hold) co_return;
    QPointer<AccountForm> self(this);
    CustomLoader *loader = CustomLoader::open(this, QStringLiteral("Attendere..."), false);
    QPointer<CustomLoader> guard(loader);
    // The form's fields carry no rules, so its validation always passes.
    User user = profile_;
    user.telephone = text(QStringLiteral("Telefono"));
    user.first_name = text(QStringLiteral("Nome"));
    user.last_name = text(QStringLiteral("Cognome"));
    // The address sent is the profile's own: changing it is not done from here.
    bool ok = false;
    try {
        ok = co_await userModel::updateUserdata(user);
    } catch (const std::exception &e) {
        logError(e);
    }
    if (guard) guard->finish();
    if (!self) co_return;
    if (ok) {
        profile_ = user;
        redraw();
        CustomSnackBar::show(this, QStringLiteral("Aggiornamento effettuato"), 2000);
    }
    emit saved(ok);
}
