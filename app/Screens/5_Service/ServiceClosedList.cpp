#include "Screens/5_Service/ServiceClosedList.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "GlobalWidgets/tickDialog.h"
#include "Models/errors.h"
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

    const int year = QDate::currentDate().year();
    for (int i = 0; i < 5; ++i) offered_.append(year - i);
    chosen_ = {year};

    model_ = new ServiceListModel(this);
    cards_ = new serviceOpenList::ContainerList(true, this);
    pages_ = new QStackedWidget(this);
    list_ = new QListView(pages_);
    list_->setObjectName(QStringLiteral("list"));
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMouseTracking(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setModel(model_);
    list_->setItemDelegate(cards_);
    list_->installEventFilter(this);
    connect(list_, &QListView::clicked, this, [this](const QModelIndex &index) { openCall(index.row()); });
    message_ = styledLabel(QString(), TextStyle{blackText, 17, 700}, pages_);
    message_->setObjectName(QStringLiteral("message"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    loader_ = inlineLoader(QStringLiteral("caricamento..."), pages_);
    pages_->addWidget(list_);
    pages_->addWidget(message_);
    pages_->addWidget(loader_);
    body()->setContentsMargins(0, 8, 0, 0);
    body()->addWidget(pages_, 1);
    request();
}

QString ServiceClosedList::bodyState() const {
    if (pages_->currentWidget() == list_) return QStringLiteral("list");
    if (pages_->currentWidget() == message_) return QStringLiteral("message");
    return QStringLiteral("loader");
}

void ServiceClosedList::request() {
    pages_->setCurrentWidget(loader_);
    load(++requested_);
}

QCoro::Task<void> ServiceClosedList::load(quint64 generation) {
    QPointer<ServiceClosedList> self(this);
    const QList<int> years = chosen_;
    QList<ServiceCsPtr> calls;
    bool failed = false;
    try {
        calls = co_await serivceModel::fetchClosedServices(years);
    } catch (const std::exception &e) {
        logError(e);
        failed = true;
    }
    // Only the answer to the newest choice of years is shown.
    if (!self || generation != requested_) co_return;
    if (failed) {
        showMessage(QStringLiteral("errore"));
    } else {
        model_->setCalls(std::move(calls));
        if (model_->calls().isEmpty())
            showMessage(QStringLiteral("Non sono presenti assistenze"));
        else
            pages_->setCurrentWidget(list_);
    }
    emit loaded();
}

void ServiceClosedList::showMessage(const QString &text) {
    message_->setText(text);
    pages_->setCurrentWidget(message_);
}

QCoro::Task<void> ServiceClosedList::openFilter() {
    QPointer<ServiceClosedList> self(this);
    // "chiudi" always closes, with whatever years are ticked (none asks for every year).
    auto *dialog = new TickDialog(this, QStringLiteral("Filtra service"),
                                  []() -> std::optional<QString> { return QStringLiteral("years"); });
    for (int year : offered_) {
        QCheckBox *box = dialog->addTick(QString::number(year), chosen_.contains(year));
        box->setObjectName(QStringLiteral("year%1").arg(year));
        connect(box, &QCheckBox::toggled, this, [this, year](bool on) {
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
    if (Navigator *nav = Navigator::of(this)) nav->open(new DetailServiceClosed(context_, call), createRouteBTT());
}

bool ServiceClosedList::eventFilter(QObject *watched, QEvent *event) {
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto *ke = static_cast<QKeyEvent *>(event);
        if ((ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) && list_->currentIndex().isValid()) {
            openCall(list_->currentIndex().row());
            return true;
        }
    }
    return AppScreen::eventFilter(watched, event);
}
