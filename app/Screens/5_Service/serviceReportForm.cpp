/*
 * Builds the report form over one shared call and moves data between its widgets and that call.
 * The constructor shows the call's identity fields and a new report's defaults; fillFromCall()
 * replaces those defaults with a stored report. loadSelections() fetches the options of the three
 * work sections in the background. Before sending, refusal() has to be asked first, and
 * copyIntoCall() follows only when it returns none. Articles and technical readings bypass that
 * path: their own screens write straight into the same call.
 */
#include "Screens/5_Service/serviceReportForm.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/multiSelect.h"
#include "Models/errors.h"
#include "Models/values.h"
#include "Screens/5_Service/ArticoServiceAll.h"
#include "Screens/5_Service/TecnicalInfoService.h"
#include "constants.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace {

const QColor kInstallColour(0x8E, 0x1B, 0x1B);
const QColor kReplaceColour(0xFB, 0xC0, 0x2D);
const QColor kTechnicalColour(0x6A, 0x3D, 0x9A);
const TextStyle kFieldText{blackText, 17, 500};
const TextStyle kCaption{greyLogo, 15, 600};
const TextStyle kSection{blackText, 19, 700};
// Used both to split stored texts and to join them again, so the two directions must share it: the
// choices "A" and "B" are stored as "A # B" and read back as the same two.
const QString kJoin = QStringLiteral(" # ");

// The colours are set explicitly, so making a field read-only does not change them by itself:
// setEditable() has to apply this style again.
QString fieldCss(bool editable) {
    return QStringLiteral("QPlainTextEdit, QLineEdit { background: %1; border: 1px solid #D0D0D0;"
                          " border-radius: 12px; padding: 4px 8px; %2 }")
        .arg(editable ? QStringLiteral("#FFFFFF") : QStringLiteral("#F0F0F0"),
             TextStyle{editable ? blackText : QColor(0x55, 0x55, 0x55), 17, 500}.css());
}

}  // namespace

namespace serviceReport {

QColor statusColour(const QString &status) {
    if (status == serviceStatus::kOpen) return QColor(0x83, 0x87, 0x87);
    if (status == serviceStatus::kInProgress) return QColor(0xFF, 0xB3, 0x00);
    return QColor(0xA5, 0xD6, 0xA7);
}

// The limit of nine digits keeps the value at 999999999 or below, so the conversion cannot
// overflow. " 45 " gives 45 and "007" gives 7, while "-5", "4.5", an empty text or ten digits give
// none.
std::optional<std::int64_t> wholeMinutes(const QString &text) {
    static const QRegularExpression digits(QStringLiteral("^\\s*([0-9]{1,9})\\s*$"));
    const QRegularExpressionMatch m = digits.match(text);
    if (!m.hasMatch()) return std::nullopt;
    return m.captured(1).toLongLong();
}

// Splitting an empty text would return a list with one empty entry, which could pass for a choice;
// hence the separate case.
QStringList choicesOf(const QString &joined) { return joined.isEmpty() ? QStringList() : joined.split(kJoin); }

QPushButton *wideButton(const QString &text, const QString &name, const QColor &colour, QWidget *parent,
                        const QColor &textColour) {
    auto *b = filledButton(text, colour, parent, textColour);
    b->setObjectName(name);
    b->setMinimumSize(300, 40);
    b->setMaximumSize(500, 50);
    return b;
}

}  // namespace serviceReport

ServiceReportForm::ServiceReportForm(ServiceCsPtr call, int rightMargin, QWidget *parent)
    : QWidget(parent), call_(std::move(call)) {
    setObjectName(QStringLiteral("form"));
    // call was moved into call_ above, so only the member may be used from here on. It must not be
    // null, as it is dereferenced at once.
    const ServiceCs &c = *call_;
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 16, rightMargin, 0);
    column_->setSpacing(10);

    addField(QStringLiteral("ragsoc"), QStringLiteral("Ragione sociale"), c.ragsoc, 1, false);
    addField(QStringLiteral("contoDest"), QStringLiteral("Conto - Destinazione"),
             QString::number(c.conto) + QStringLiteral(" - ") + QString::number(c.coddest), 1, false);
    addField(QStringLiteral("destinazione"), QStringLiteral("Destinazione"), c.nomedest, 1, false);
    addField(QStringLiteral("indirizzo"), QStringLiteral("Indirizzo"),
             c.inddest + QStringLiteral(", ") + c.citta + QStringLiteral(", ") + c.cap, 2, false);
    // Day first, as every other date of the application.
    addField(QStringLiteral("dataChiamata"), QStringLiteral("Data chiamata"), values::ddMMyyyy(c.datachia_apertura),
             1, false);
    addField(QStringLiteral("oggetto"), QStringLiteral("Oggetto"), c.oggetto.toUpper(), 3, false);

    using serviceReport::wideButton;
    install_ = wideButton(QStringLiteral("Installazione"), QStringLiteral("installazione"), kInstallColour, this);
    replace_ = wideButton(QStringLiteral("Sostituzione"), QStringLiteral("sostituzione"), kReplaceColour, this,
                          blackText);
    technical_ = wideButton(QStringLiteral("dati tecnici"), QStringLiteral("datiTecnici"), kTechnicalColour, this);
    for (QPushButton *b : {install_, replace_, technical_}) column_->addWidget(b, 0, Qt::AlignHCenter);
    // Both article buttons open the same chooser; only this kind tells it which one was pressed.
    connect(install_, &QPushButton::clicked, this, [this] { openArticles(QStringLiteral("installazione")); });
    connect(replace_, &QPushButton::clicked, this, [this] { openArticles(QStringLiteral("sostituzione")); });
    connect(technical_, &QPushButton::clicked, this, [this] { openTechnicalData(); });

    rooms_ = addSelection(QStringLiteral("ambienti"), QStringLiteral("Ambienti"), 50);
    kitchen_ = addSelection(QStringLiteral("cucina"), QStringLiteral("Cucina"), 100);
    laundry_ = addSelection(QStringLiteral("lavanderia"), QStringLiteral("Lavanderia"), 50);

    const QString tickCss = QStringLiteral("QCheckBox { %1 spacing: 12px; padding: 4px 0; }"
                                           "QCheckBox::indicator { width: 22px; height: 22px; }")
                                .arg(TextStyle{blackText, 17, 600}.css());
    multiTecnico_ = new QCheckBox(QStringLiteral("Chiamata eseguita da più tecnici"), this);
    multiTecnico_->setObjectName(QStringLiteral("multiTecnico"));
    nostriProd_ = new QCheckBox(QStringLiteral("Utilizza prodotti Fieldora"), this);
    nostriProd_->setObjectName(QStringLiteral("nostriProd"));
    // A new report starts from these, not from the call.
    multiTecnico_->setChecked(false);
    nostriProd_->setChecked(true);
    for (QCheckBox *tick : {multiTecnico_, nostriProd_}) {
        tick->setStyleSheet(tickCss);
        column_->addWidget(tick, 0, Qt::AlignLeft);
    }

    noteInterne_ = addField(QStringLiteral("noteInterne"), QStringLiteral("Note Interne"), QString(), 4, true);
    note_ = addField(QStringLiteral("noteCliente"), QStringLiteral("Note cliente"), QString(), 4, true);
    auto *minutesCaption = styledLabel(QStringLiteral("Tempo impiegato (min)"), kCaption, this);
    tempo_ = new QLineEdit(this);
    tempo_->setObjectName(QStringLiteral("tempo"));
    tempo_->setPlaceholderText(QStringLiteral("Tempo impiegato (min)"));
    tempo_->setAccessibleName(QStringLiteral("Tempo impiegato (min)"));
    // Only a hint for on-screen keyboards: other text can still be typed or pasted, which is why
    // refusal() checks it with wholeMinutes().
    tempo_->setInputMethodHints(Qt::ImhDigitsOnly);
    tempo_->setStyleSheet(fieldCss(true));
    minutesCaption->setBuddy(tempo_);
    column_->addWidget(minutesCaption);
    column_->addWidget(tempo_);
}

// Appends a caption and its editor to column_, so the order of the calls is the order on screen.
// The height is fixed by the number of lines: 3 lines at a spacing of 20 give 3 * 20 + 22 = 82,
// and longer text scrolls inside.
QPlainTextEdit *ServiceReportForm::addField(const QString &name, const QString &label, const QString &text, int lines,
                                            bool editable) {
    auto *caption = styledLabel(label, kCaption, this);
    auto *edit = new QPlainTextEdit(this);
    edit->setObjectName(name);
    edit->setPlaceholderText(label);
    edit->setPlainText(text);
    edit->setReadOnly(!editable);
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(label);
    // Read-only fields can still be selected and copied (an address into a message, a name).
    edit->setFocusPolicy(editable ? Qt::StrongFocus : Qt::ClickFocus);
    edit->setStyleSheet(fieldCss(editable));
    edit->setFixedHeight(QFontMetrics(kFieldText.font()).lineSpacing() * lines + 22);
    caption->setBuddy(edit);
    column_->addWidget(caption);
    column_->addWidget(edit);
    // Only the fields in this map are found by readOnlyField(), and setEditable() leaves them
    // alone.
    if (!editable) readOnly_.insert(name, edit);
    return edit;
}

MultiSelectField *ServiceReportForm::addSelection(const QString &name, const QString &title, int boxHeight) {
    column_->addWidget(styledLabel(title, kSection, this));
    auto *field = new MultiSelectField(QStringLiteral("Sel. lavorazione"), boxHeight, this);
    field->setObjectName(name);
    column_->addWidget(field);
    return field;
}

// Overwrites whatever the form holds, typed text included. It sets what was chosen in each
// section, not the options to choose from; those come through loadSelections().
void ServiceReportForm::fillFromCall() {
    const ServiceCs &c = *call_;
    kitchen_->setChoices(serviceReport::choicesOf(c.cucina));
    rooms_->setChoices(serviceReport::choicesOf(c.ambienti));
    laundry_->setChoices(serviceReport::choicesOf(c.lavanderia));
    // A correction starts from what the report said: starting from a new report's flags would
    // silently change them on the server with the next save.
    multiTecnico_->setChecked(c.multiTecnico);
    nostriProd_->setChecked(c.nostriprod);
    noteInterne_->setPlainText(c.note_interne);
    note_->setPlainText(c.note);
    tempo_->setText(QString::number(c.tempo_impiegato));
}

// Buttons and ticks are disabled, but the text fields only become read-only, so their content can
// still be selected and copied.
void ServiceReportForm::setEditable(bool on) {
    for (QWidget *w : std::initializer_list<QWidget *>{install_, replace_, technical_, multiTecnico_, nostriProd_})
        w->setEnabled(on);
    for (QPlainTextEdit *edit : {noteInterne_, note_}) {
        edit->setReadOnly(!on);
        edit->setStyleSheet(fieldCss(on));
    }
    tempo_->setReadOnly(!on);
    tempo_->setStyleSheet(fieldCss(on));
}

// Asks for a choice in at least one section and some text in the minutes, then for whole minutes.
// With one kitchen job chosen, an empty text gives kChooseWork, "1h" gives kMinutesNotWhole, and
// "45" gives none.
std::optional<QString> ServiceReportForm::refusal() const {
    const bool nothingChosen = kitchen_->choices().isEmpty() && rooms_->choices().isEmpty() &&
                               laundry_->choices().isEmpty();
    if (nothingChosen || tempo_->text().isEmpty()) return serviceReport::kChooseWork;
    // Checked before anything is copied into the call: a refused form leaves it untouched.
    if (!serviceReport::wholeMinutes(tempo_->text())) return serviceReport::kMinutesNotWhole;
    return std::nullopt;
}

// It can be const because it changes the shared call and not the form. Values are replaced, not
// merged: a section without choices stores an empty text over the earlier one.
void ServiceReportForm::copyIntoCall() const {
    ServiceCs &c = *call_;
    c.note_interne = noteInterne_->toPlainText();
    c.note = note_->toPlainText();
    c.multiTecnico = multiTecnico_->isChecked();
    c.nostriprod = nostriProd_->isChecked();
    c.cucina = kitchen_->choices().join(kJoin);
    c.lavanderia = laundry_->choices().join(kJoin);
    c.ambienti = rooms_->choices().join(kJoin);
    // Minutes that do not parse leave the call's earlier value in place.
    if (const auto minutes = serviceReport::wholeMinutes(tempo_->text())) c.tempo_impiegato = *minutes;
}

// Starts three coroutines without awaiting them, so a slow or failed request does not hold back
// the others. The number picks the request inside loadSelection() and must match the field: 0
// kitchen, 1 rooms, 2 laundry.
void ServiceReportForm::loadSelections() {
    // The three lists travel together; each shows as it arrives.
    loadSelection(kitchen_, 0);
    loadSelection(rooms_, 1);
    loadSelection(laundry_, 2);
}

// The form or the field may be destroyed while the request is pending. Both are therefore watched
// through QPointer, and no member is touched after the wait until they have been checked.
QCoro::Task<void> ServiceReportForm::loadSelection(MultiSelectField *field, int which) {
    QPointer<MultiSelectField> target(field);
    QPointer<ServiceReportForm> self(this);
    QStringList options;
    try {
        if (which == 0)
            options = co_await serivceModel::fetchCucinaSelections();
        else if (which == 1)
            options = co_await serivceModel::fetchAmbientiSelections();
        else
            options = co_await serivceModel::fetchLavanderiaSelections();
    } catch (const std::exception &e) {
        // Nothing to choose from in that section; the others still work.
        logError(e);
    }
    if (!self || !target) co_return;
    // After a caught failure options is still empty: the field gets an empty list and the signal
    // is emitted all the same, so a listener counting the three sections is not left waiting.
    target->setOptions(options);
    emit selectionsLoaded();
}

// kind is taken by value so that the coroutine owns its copy across the wait. Without a navigator
// the click does nothing.
QCoro::Task<void> ServiceReportForm::openArticles(QString kind) {
    Navigator *nav = Navigator::of(this);
    if (!nav) co_return;
    // The chooser changes the call's articles in place, as they are counted.
    co_await nav->push(new ArticoServiceAll(call_, kind), Transition::BTT);
}

// The screen's result is ignored: a save has already put the readings into the shared call, and
// this form displays none of them that would need refreshing.
QCoro::Task<void> ServiceReportForm::openTechnicalData() {
    Navigator *nav = Navigator::of(this);
    if (!nav) co_return;
    co_await nav->push(new TecnicalInfoService(call_), Transition::BTT);
}
