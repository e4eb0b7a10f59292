#include "OrderApp.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/pages.h"
#include "Models/anagraModel.h"
#include "Models/errors.h"
#include "Models/orderModel.h"
#include "Models/serivceModel.h"
#include "Models/userModel.h"
#include "Platform/clock.h"
#include "Platform/platform.h"
#include "Screens/1_Login/LoginScreenWindows.h"
#include "Screens/homeScreens.h"
#include "constants.h"

#include <QDebug>
#include <QDir>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>

QString outboxAccountOf(const User &user) { return user.username.isEmpty() ? user.email : user.username; }

OrderApp::OrderApp(QWidget *parent)
    : QWidget(parent), context_{std::make_shared<Order>(), std::make_shared<Outbox>(defaultOutboxFolder())} {
    setObjectName(QStringLiteral("OrderApp"));
    serivceModel::installOutboxChecks(*context_.outbox);
    navigator_ = new Navigator(this);
    // Which screen a start ended on, for the diagnostic log (support asks it first).
    connect(this, &OrderApp::startupFinished, this, [this] {
        if (QWidget *first = navigator_->top())
            qInfo().noquote() << QStringLiteral("Prima schermata: ") + first->objectName();
        // Said once, over the first screen: the work kept on this computer could not be read.
        const QString damaged = damagedStoreText(context_.outbox->setAsideFolder(), context_.outbox->recoveredCount());
        if (!damaged.isEmpty() && !toldOfDamagedStore_ && navigator_->top()) {
            toldOfDamagedStore_ = true;
            CustomAlertDialog::show(navigator_->top(), damaged, true);
        }
    });

    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("connectivityBanner"));
    banner_->setAttribute(Qt::WA_StyledBackground);
    banner_->setAttribute(Qt::WA_TransparentForMouseEvents);
    banner_->setStyleSheet(
        QStringLiteral("#connectivityBanner { background: %1; border-radius: 16px; }").arg(greyLogo.name()));
    auto *row = new QHBoxLayout(banner_);
    row->setContentsMargins(16, 6, 16, 6);
    bannerText_ = styledLabel(QString(), TextStyle{Qt::white, 16, 600}, banner_);
    bannerText_->setObjectName(QStringLiteral("bannerText"));
    row->addWidget(bannerText_);
    banner_->hide();
    // One timer hides "Back Online"; every change of state cancels it, so a connection lost again
    // within the two seconds keeps "Retrying" on screen.
    bannerTimer_ = new ClockTimer(kBackOnlineMs, this);
    connect(bannerTimer_, &ClockTimer::timeout, banner_, &QWidget::hide);
    connect(&connectivity(), &Connectivity::onlineChanged, this, &OrderApp::showBanner);
    // The state at start may have been reported before anyone listened.
    if (!connectivity().isOnline()) showBanner(false);
    // The next person to sign in on this computer must not find, or send, the previous one's lines.
    connect(&userModel::SessionEvents::instance(), &userModel::SessionEvents::signedOut, context_.cart.get(),
            &Order::resetOrder);
    // The previous person's field work waits for them, unseen and unsent.
    Outbox *outbox = context_.outbox.get();
    connect(&userModel::SessionEvents::instance(), &userModel::SessionEvents::signedOut, outbox,
            [outbox] { outbox->setAccount(QString()); });
    if (!outbox->isOpen()) logError(QStringLiteral("archivio locale non disponibile: ") + outbox->openError());
    // A full disk and no server: the work is nowhere but on the screen, and the person must know
    // why. One alert: what fails while it is on show is added to it (a signature is a confirmation
    // and an upload).
    connect(outbox, &Outbox::notKept, this, [this](const QString &what) {
        if (!notKeptAlert_) notKept_.clear();
        if (!notKept_.contains(what)) notKept_.append(what);
        if (notKeptAlert_) {
            if (auto *message = notKeptAlert_->findChild<QLabel *>(QStringLiteral("message")))
                message->setText(notKeptText(notKept_));
            return;
        }
        QWidget *top = navigator_->top();
        if (!top) return;
        notKeptAlert_ = new CustomAlertDialog(top, notKeptText(notKept_), true);
        notKeptAlert_->exec();
    });
    // Back from a dead spot: what waited goes now.
    connect(&connectivity(), &Connectivity::onlineChanged, outbox, [outbox](bool online) {
        if (online) outbox->sendNow();
    });
}

OrderApp::~OrderApp() = default;

QString OrderApp::notKeptText(const QStringList &what) {
    return QStringLiteral(
               "Disco pieno: il lavoro (%1) non è stato salvato su questo computer e non è stato inviato, "
               "perché il server non risponde. Liberare spazio sul disco e riprovare.")
        .arg(what.join(QStringLiteral(", ")));
}

QString OrderApp::damagedStoreText(const QString &keptFolder, int recovered) {
    if (keptFolder.isEmpty()) return {};
    const QString where = QDir::toNativeSeparators(keptFolder);
    if (recovered == 1)
        return QStringLiteral(
                   "L'archivio degli invii su questo computer era danneggiato: 1 invio è stato recuperato "
                   "e partirà appena possibile; il resto non si è potuto leggere ed è conservato in:\n%1")
            .arg(where);
    if (recovered > 1)
        return QStringLiteral(
                   "L'archivio degli invii su questo computer era danneggiato: %1 invii sono stati "
                   "recuperati e partiranno appena possibile; il resto non si è potuto leggere ed è "
                   "conservato in:\n%2")
            .arg(recovered)
            .arg(where);
    return QStringLiteral(
               "L'archivio degli invii su questo computer era danneggiato e non si è potuto leggere: "
               "gli invii che conteneva non partiranno. È conservato in:\n%1")
        .arg(where);
}

void OrderApp::resizeEvent(QResizeEvent *) {
    navigator_->setGeometry(rect());
    banner_->adjustSize();
    banner_->move((width() - banner_->width()) / 2, 12);
}

void OrderApp::showBanner(bool online) {
    bannerTimer_->stop();
    if (online && !wasOffline_) return;
    wasOffline_ = !online;
    bannerText_->setText(online ? QStringLiteral("✓  Back Online") : QStringLiteral("⟳  Retrying"));
    banner_->adjustSize();
    banner_->move((width() - banner_->width()) / 2, 12);
    auto *fade = new QGraphicsOpacityEffect(banner_);
    banner_->setGraphicsEffect(fade);
    banner_->show();
    banner_->raise();
    auto *anim = new QPropertyAnimation(fade, "opacity", banner_);
    anim->setDuration(250);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    if (online) bannerTimer_->start();
}

QCoro::Task<void> OrderApp::start() {
    QPointer<OrderApp> self(this);
    navigator_->pushAndRemoveAll(new LoadingPage, Transition::Plain);
    Token session;
    try {
        session = co_await userModel::refreshToken();
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!self) co_return;
    if (session.refresh.isEmpty()) {
        navigator_->pushAndRemoveAll(new LoginScreenWindows(context_), Transition::Plain);
        emit startupFinished();
        co_return;
    }
    // The account of the stored profile: its waiting work goes as soon as the server answers, even
    // when this start cannot read the profile again.
    try {
        const User stored = co_await userModel::fetchUserFromPref();
        if (!self) co_return;
        if (!outboxAccountOf(stored).isEmpty()) context_.outbox->setAccount(outboxAccountOf(stored));
    } catch (const std::exception &e) {
        logError(e);
    }
    if (!self) co_return;
    User user;
    try {
        user = co_await userModel::fetchUserdata();
    } catch (const std::exception &e) {
        logError(e);
        if (self) {
            // Nobody is signed in: the stored profile's work waits for its own sign-in.
            context_.outbox->setAccount(QString());
            navigator_->pushAndRemoveAll(new LoginScreenWindows(context_), Transition::Plain);
            emit startupFinished();
        }
        co_return;
    }
    if (!self) co_return;
    navigator_->pushAndRemoveAll(homeScreenFor(user, context_), Transition::Plain);
    emit startupFinished();
    co_await postSignInSteps();
}

QCoro::Task<void> OrderApp::postSignInSteps() {
    QPointer<OrderApp> self(this);
    try {
        const User user = co_await userModel::fetchUserdata();
        co_await userModel::saveUserPrefs(user);
        if (!self) co_return;
        if (!user.is_warehouse && !user.is_superuser && !user.is_service_user) {
            const Anagra customer = co_await anagraModel::fetchAnagra();
            co_await anagraModel::saveAnagraPrefs(customer);
        } else if (user.is_warehouse) {
            co_await warehouseLocationSteps(navigator_->top());
            if (!self) co_return;
            navigator_->pushAndRemoveAll(new WarehouseHomeScreen(context_), Transition::BTT);
        } else if (user.is_service_user) {
            co_await serviceLocationSteps();
        }
    } catch (const std::exception &e) {
        // The home already shown stays; the steps end here.
        logError(e);
    }
}
