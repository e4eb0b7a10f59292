/*
 * Shows the closed calls of the ticked years as a searchable list of painted cards. The
 * constructor builds the widgets and requests the current year at once; closing the filter dialog
 * requests again with the years then ticked. Each answer goes through one callback in request(),
 * which sets the banner, fills the model and chooses between the cards and a message.
 */
#include "Screens/5_Service/ServiceClosedList.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/cardList.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "GlobalWidgets/tickDialog.h"
#include "Models/errors.h"
#include "Platform/wallClock.h"
#include "Screens/5_Service/DetailServiceClosed.h"
#include "Screens/5_Service/ServiceNavDrawer.h"
#include "constants.h"

#include <QCheckBox>
#include <QDate>
#include <QDebug>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

ServiceClosedList::ServiceClosedList(const AppContext &context, QWidget *parent)
    : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("ServiceClosedList"));
    drawer_ = new ServiceNavDrawer(this, context_);
    search_ = appbarSearchField(QStringLiteral("Ricerca"));
    filter_ = appbarButton(symbolIcon(QStringLiteral("filter"), Qt::white), QStringLiteral("Filtra service"),
                           QStringLiteral("filter"));
    setTitleWidget(search_, {filter_});
    connect(filter_, &QToolButton::clicked, this, [this] { openFilter(); });
    // The search narrows what arrived; it asks the server nothing.
    connect(search_, &QLineEdit::textChanged, this, [this](const QString &text) { model_->setSearch(text); });

    // The years count back from today's: in 2024 the ticks offered are 2024, 2023, 2022, 2021 and
    // 2020, and just 2024 starts ticked.
    const int year = today().year();
    for (int i = 0; i < 5; ++i) offered_.append(year - i);
    chosen_ = {year};

    // The search slot connected above uses model_ as soon as the text changes, so nothing may set
    // the field's text before this line.
    model_ = new ServiceListModel(this);
    cards_ = new serviceOpenList::ContainerList(true, this);
    pages_ = new CardList(model_, cards_, this);
    pages_->view()->setAccessibleName(QStringLiteral("Assistenze chiuse"));
    pages_->setMessageWeight(700);
    connect(pages_, &CardList::opened, this, &ServiceClosedList::openCall);
    connect(pages_, &CardList::loaded, this, &ServiceClosedList::loaded);
    keptBanner_ = keptListBanner(this);
    body()->setContentsMargins(0, 8, 0, 0);
    body()->addWidget(keptBanner_);
    body()->addWidget(pages_, 1);
    // Must come last: it uses the pages, the model, the banner and the chosen years set up above.
    request();
}

QString ServiceClosedList::bodyState() const { return pages_->state(); }
QListView *ServiceClosedList::list() const { return pages_->view(); }
QLabel *ServiceClosedList::messageLabel() const { return pages_->message(); }

void ServiceClosedList::request() {
    pages_->showLoader();
    // Only the answer to the newest choice of years is shown.
    pages_->load(serivceModel::fetchClosedServicesKept(context_.outbox, chosen_), [this](serivceModel::CallsRead read) {
        showKeptFrom(keptBanner_, QStringLiteral("assistenze"), read.keptFrom);
        // The calls are moved into the model, so the emptiness test below has to ask the model and
        // not read.calls.
        model_->setCalls(std::move(read.calls));
        if (model_->calls().isEmpty())
            pages_->showMessage(QStringLiteral("Non sono presenti assistenze"));
        else
            pages_->showCards();
    });
}

QCoro::Task<void> ServiceClosedList::openFilter() {
    // The screen can be destroyed while the dialog is awaited; self tells whether its members may
    // still be touched afterwards.
    QPointer<ServiceClosedList> self(this);
    // "chiudi" always closes, with whatever years are ticked (none asks for every year).
    auto *dialog = new TickDialog(this, QStringLiteral("Filtra service"),
                                  []() -> std::optional<QString> { return QStringLiteral("years"); });
    for (int year : offered_) {
        QCheckBox *box = dialog->addTick(QString::number(year), chosen_.contains(year));
        box->setObjectName(QStringLiteral("year%1").arg(year));
        connect(box, &QCheckBox::toggled, this, [this, year](bool on) {
            // Removing before appending keeps a year from appearing twice and puts the latest tick
            // last: from [2024], ticking 2022 gives [2024, 2022].
            chosen_.removeAll(year);
            if (on) chosen_.append(year);
        });
    }
    const QVariant value = co_await dialog->exec();
    if (!self || !value.isValid()) co_return;
    QStringList texts;
    for (int y : chosen_) texts.append(QString::number(y));
    qInfo().noquote() << QStringLiteral("Anni scelti: [") + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    CustomSnackBar::show(this, QStringLiteral("Caricamento in corso. Attendere"), 3000);
    request();
}

void ServiceClosedList::openCall(int row) {
    const ServiceCsPtr call = model_->callAt(row);
    if (!call) return;
    // The detail screen is created once a navigator is found, so it is not left without an owner.
    if (Navigator *nav = Navigator::of(this)) nav->open(new DetailServiceClosed(context_, call), createRouteBTT());
}
