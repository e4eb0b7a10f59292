// The report form of a service call, as the open and the closed call's details both show it:
// who and where (read only), the article chooser and the technical readings, the work done in
// rooms, kitchen and laundry, the two flags, the notes and the minutes. The screen adds what is
// its own below it.
#pragma once

#include "app_export.h"
#include "Models/serivceModel.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QWidget>

#include <optional>

class MultiSelectField;
class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace serviceReport {

// The title bar's colour of a call: grey open, amber in progress, light green otherwise.
APP_EXPORT QColor statusColour(const QString &status);
// Minutes as typed: digits only (blanks around them allowed); none for anything else.
APP_EXPORT std::optional<std::int64_t> wholeMinutes(const QString &text);
// A call's " # "-joined entries as choices; an empty text gives none.
APP_EXPORT QStringList choicesOf(const QString &joined);

inline const QString kChooseWork = QStringLiteral(
    "Selezionare almeno una lavorazione\nin cucina/ambienti/lavanderia\ne impostare il tempo impiegato.");
inline const QString kMinutesNotWhole =
    QStringLiteral("Il tempo impiegato va indicato in minuti interi (per esempio 45).\nNessun dato è stato inviato.");

// A button of the service screens: 300 to 500 wide, 40 to 50 high.
APP_EXPORT QPushButton *wideButton(const QString &text, const QString &name, const QColor &colour, QWidget *parent,
                                   const QColor &textColour = Qt::white);

}  // namespace serviceReport

class APP_EXPORT ServiceReportForm : public QWidget {
    Q_OBJECT
public:
    // The fields show call; rightMargin leaves room for floating buttons.
    ServiceReportForm(ServiceCsPtr call, int rightMargin, QWidget *parent = nullptr);

    // "ragsoc", "contoDest", "destinazione", "indirizzo", "dataChiamata", "oggetto".
    QPlainTextEdit *readOnlyField(const QString &name) const { return readOnly_.value(name); }
    MultiSelectField *roomsField() const { return rooms_; }
    MultiSelectField *kitchenField() const { return kitchen_; }
    MultiSelectField *laundryField() const { return laundry_; }
    QCheckBox *multiTechnicianTick() const { return multiTecnico_; }
    QCheckBox *ownProductsTick() const { return nostriProd_; }
    QPlainTextEdit *internalNotes() const { return noteInterne_; }
    QPlainTextEdit *customerNotes() const { return note_; }
    QLineEdit *minutesField() const { return tempo_; }
    QPushButton *installButton() const { return install_; }
    QPushButton *replaceButton() const { return replace_; }
    QPushButton *technicalDataButton() const { return technical_; }
    // Where the screen adds its own parts, under the form.
    QVBoxLayout *column() const { return column_; }

    // The form as the call holds it: choices, flags, notes and minutes (a closed call's report).
    void fillFromCall();
    // The article chooser, readings, flags, notes and minutes; the selections stay usable.
    void setEditable(bool on);
    // The alert text that stops the report, or none when it may be sent.
    std::optional<QString> refusal() const;
    // The form into the call (only after refusal() said none).
    void copyIntoCall() const;
    // Requests the three selection lists; each shows as it arrives.
    void loadSelections();

signals:
    // Each selection list once shown (or failed).
    void selectionsLoaded();

private:
    QPlainTextEdit *addField(const QString &name, const QString &label, const QString &text, int lines,
                             bool editable);
    MultiSelectField *addSelection(const QString &name, const QString &title, int boxHeight);
    QCoro::Task<void> loadSelection(MultiSelectField *field, int which);
    QCoro::Task<void> openArticles(QString kind);
    QCoro::Task<void> openTechnicalData();

    ServiceCsPtr call_;
    QVBoxLayout *column_;
    QMap<QString, QPlainTextEdit *> readOnly_;
    MultiSelectField *rooms_;
    MultiSelectField *kitchen_;
    MultiSelectField *laundry_;
    QCheckBox *multiTecnico_;
    QCheckBox *nostriProd_;
    QPlainTextEdit *noteInterne_;
    QPlainTextEdit *note_;
    QLineEdit *tempo_;
    QPushButton *install_;
    QPushButton *replace_;
    QPushButton *technical_;
};
