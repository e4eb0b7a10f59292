/*
 * Lists the outbox's entries and lets the person send or delete them. The outbox holds the data:
 * its changed signal runs refill(), which rebuilds the rows from entries(), while the buttons call
 * the outbox and leave the rows alone. Each row carries its entry's id under Qt::UserRole.
 * Sending, deleting and keeping the choice go by that id, since a row's number can change with a
 * rebuild.
 */
#include "Screens/GlobalScreen/OutboxScreen.h"

#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/customDialogs.h"
#include "GlobalWidgets/rowAccess.h"
#include "constants.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QStandardItemModel>
#include <QPointer>
#include <QPushButton>
#include <QTimeZone>
#include <QVBoxLayout>

// The count shows when above zero: 3 gives "Da inviare (3)", while 0 gives the bare words.
QString outboxEntryText(int count) {
    return count > 0 ? QStringLiteral("Da inviare (%1)").arg(count) : QStringLiteral("Da inviare");
}

// Two lines per entry: what and subject, then time and state. removeChosen() cuts the text at the
// line break to name the entry in its question, so the break must stay after the subject.
QString OutboxScreen::describe(const OutboxEntry &entry) {
    QString state;
    switch (entry.state) {
    case OutboxEntry::State::Waiting: state = QStringLiteral("in attesa"); break;
    case OutboxEntry::State::Sending: state = QStringLiteral("in invio"); break;
    case OutboxEntry::State::Refused:
        // A refusal without a reason reads "rifiutato: dal server".
        state = QStringLiteral("rifiutato: ") + (entry.reason.isEmpty() ? QStringLiteral("dal server") : entry.reason);
        break;
    }
    const QString when = entry.created.toLocalTime().toString(QStringLiteral("dd-MM-yyyy  HH:mm"));
    return entry.what + QStringLiteral(" · ") + entry.subject + QLatin1Char('\n') + when + QStringLiteral(" · ") + state;
}

OutboxScreen::OutboxScreen(const AppContext &context, QWidget *parent) : AppScreen(parent), context_(context) {
    setObjectName(QStringLiteral("OutboxScreen"));
    setTitle(QStringLiteral("Da inviare"));
    body()->setContentsMargins(20, 16, 20, 16);
    body()->setSpacing(12);

    auto *actions = new QHBoxLayout;
    sendNow_ = greyButton(QStringLiteral("Invia ora"), this);
    sendNow_->setObjectName(QStringLiteral("sendNow"));
    remove_ = redButton(QStringLiteral("Elimina"), this);
    remove_->setObjectName(QStringLiteral("remove"));
    actions->addWidget(sendNow_);
    actions->addStretch();
    actions->addWidget(remove_);
    body()->addLayout(actions);

    empty_ = styledLabel(QStringLiteral("Nessun invio in attesa."), TextStyle{greyLogo, 18, 600}, this);
    empty_->setObjectName(QStringLiteral("empty"));
    empty_->setAlignment(Qt::AlignCenter);
    body()->addWidget(empty_);

    list_ = new QListView(this);
    list_->setObjectName(QStringLiteral("outboxList"));
    list_->setAccessibleName(QStringLiteral("Invii in attesa"));
    list_->setWordWrap(true);
    list_->setTextElideMode(Qt::ElideRight);
    list_->setSpacing(4);
    list_->setStyleSheet(TextStyle{blackText, 16, 500}.css());
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Made after the view, so the view goes first and never sees its rows taken away.
    model_ = new QStandardItemModel(this);
    list_->setModel(model_);
    // Enter on a row sends its entry: a reader gets that as the row's action.
    rowAccess::exposeRowsThatOpen(list_);
    body()->addWidget(list_, 1);

    Outbox *outbox = context_.outbox.get();
    connect(sendNow_, &QPushButton::clicked, this, &OutboxScreen::sendChosen);
    // A row's own action, as Enter or a double click on a row is elsewhere: that entry goes now.
    connect(list_, &QAbstractItemView::activated, this, [this](const QModelIndex &index) {
        if (index.isValid()) context_.outbox->sendNow(index.data(Qt::UserRole).toLongLong());
    });
    // The lambda drops the returned task; the coroutine still runs to its end, and checks for
    // itself that the screen is alive.
    connect(remove_, &QPushButton::clicked, this, [this] { removeChosen(); });
    // The selection model comes from setModel(), so this connection has to follow it; setting
    // another model later would leave it on the old selection model.
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { remove_->setEnabled(list_->currentIndex().isValid()); });
    connect(outbox, &Outbox::changed, this, &OutboxScreen::refill);
    // The first fill also sets which parts are visible and which buttons are enabled.
    refill();
}

void OutboxScreen::refill() {
    // The id is read before clear(), which drops the current index along with the rows. With
    // nothing chosen the value is invalid and no row is chosen again below.
    const QVariant chosen = list_->currentIndex().data(Qt::UserRole);
    model_->clear();
    const QList<OutboxEntry> entries = context_.outbox->entries();
    for (const OutboxEntry &e : entries) {
        auto *item = new QStandardItem(describe(e));
        item->setData(e.id, Qt::UserRole);
        item->setAccessibleText(describe(e));
        if (e.state == OutboxEntry::State::Refused) item->setForeground(redLogo);
        model_->appendRow(item);
        if (chosen.isValid() && chosen.toLongLong() == e.id) list_->setCurrentIndex(item->index());
    }
    empty_->setVisible(entries.isEmpty());
    list_->setVisible(!entries.isEmpty());
    sendNow_->setEnabled(!entries.isEmpty());
    // Clearing the model resets the current row without emitting currentChanged, so the button is
    // set here as well; otherwise it could stay enabled after the chosen entry has gone.
    remove_->setEnabled(list_->currentIndex().isValid());
}

QStringList OutboxScreen::lines() const {
    QStringList out;
    for (int r = 0; r < model_->rowCount(); ++r) out << model_->item(r)->text();
    return out;
}

void OutboxScreen::sendChosen() {
    // The chosen entry, refused or not, or everything when nothing is chosen; a refused entry goes
    // only when the person asks, and this is asking.
    const QModelIndexList chosen = list_->selectionModel()->selectedIndexes();
    if (chosen.isEmpty())
        context_.outbox->sendAllNow();
    else
        context_.outbox->sendNow(chosen.first().data(Qt::UserRole).toLongLong());
}

// Making a row current also selects it, so sendChosen(), which reads the selection, and
// removeChosen(), which reads the current index, act on the same entry.
void OutboxScreen::choose(int row) { list_->setCurrentIndex(model_->index(row, 0)); }

QCoro::Task<void> OutboxScreen::removeChosen() {
    const QModelIndex chosen = list_->currentIndex();
    if (!chosen.isValid()) co_return;
    // The id and the text are copied before the question is awaited: a refill meanwhile clears the
    // rows and leaves the index stale, but the id still names the same entry.
    const qint64 id = chosen.data(Qt::UserRole).toLongLong();
    const QString line = chosen.data(Qt::DisplayRole).toString().section(QLatin1Char('\n'), 0, 0);
    QPointer<OutboxScreen> self(this);
    const bool remove = co_await askBeforeLosing(
        this, QStringLiteral("RemoveOutboxEntryDialog"), QStringLiteral("Eliminare l'invio?"),
        line + QStringLiteral("\nNon è ancora sul server: eliminandolo, questi dati andranno persi."),
        QStringLiteral("Annulla"), QStringLiteral("Elimina"));
    if (!self || !remove) co_return;
    // A false answer is reported as an entry being sent just now, and the person is asked to try
    // again shortly.
    if (!context_.outbox->remove(id))
        CustomSnackBar::show(this, QStringLiteral("L'invio è in corso: riprova tra un momento."), 2000);
}
