/*
 * Edits six text readings and a recurring-problem tick of one service call in a scrolling form,
 * and writes them back only when "Salva" is pressed. The constructor builds one editor per row of
 * kReadings and fills it from the shared call; save() walks the same table to copy the texts back,
 * then closes the screen with a result of true. Escape, Back and Alt+Left go through eventFilter()
 * and skip that copy, so the call keeps its earlier values.
 */
#include "Screens/5_Service/TecnicalInfoService.h"

#include "GlobalAnimation/navigator.h"
#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/appbars.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "constants.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// Ties one text of ServiceCs to its editor. The pointer to member lets the constructor and save()
// read and write the right QString without a branch per reading; name becomes the editor's object
// name, which field() searches.
struct Reading {
    const char *name;
    const char *label;
    const char *icon;
    QString ServiceCs::*field;
};

// The order matters twice: it is the order on screen, and row i belongs to fields_[i] when save()
// writes back.
const Reading kReadings[] = {
    {"matricole", "Matricole", "code", &ServiceCs::matricole},
    {"duracqua", "Durezza acqua", "drop", &ServiceCs::duracqua},
    {"phvasca", "Ph vasca", "drop", &ServiceCs::phvasca},
    {"pressrisciacquo", "Pressione risciacquo", "water_damage", &ServiceCs::pressrisciacquo},
    {"articolotto", "Nome Articolo / lotto", "batch", &ServiceCs::articolotto},
    {"articodosaggio", "Dosaggio", "gauge", &ServiceCs::articodosaggio},
};

const TextStyle kTechnicalField{blackText, 17, 500};

}  // namespace

TecnicalInfoService::TecnicalInfoService(ServiceCsPtr call, QWidget *parent) : AppScreen(parent), call_(std::move(call)) {
    setObjectName(QStringLiteral("TecnicalInfoService"));
    // No back arrow: the readings leave through "Salva" (the system's back action still closes
    // the screen without handing anything back).
    setAppbar(new MainAppbar(nullptr, appbarTitle(QStringLiteral("Dati tecnici")), {}, this));

    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("form"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(24, 16, 24, 0);
    col->setSpacing(8);
    // Two lines of text plus 22 spare pixels: with a line spacing of 20 each editor is 2 * 20 + 22
    // = 62 high.
    const int twoLines = QFontMetrics(kTechnicalField.font()).lineSpacing() * 2 + 22;
    for (const Reading &r : kReadings) {
        const QString label = QString::fromUtf8(r.label);
        auto *caption = styledLabel(label, TextStyle{greyLogo, 15, 600}, form);
        auto *row = new QHBoxLayout;
        auto *icon = new QLabel(form);
        icon->setPixmap(symbolIcon(QString::fromLatin1(r.icon)).pixmap(28, 28));
        icon->setFixedWidth(36);
        auto *edit = new QPlainTextEdit(form);
        edit->setObjectName(QString::fromLatin1(r.name));
        edit->setPlaceholderText(label);
        edit->setAccessibleName(label);
        edit->setTabChangesFocus(true);
        edit->setPlainText((*call_).*(r.field));
        edit->setFixedHeight(twoLines);
        edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: white; border: 1px solid #D0D0D0;"
                                           " border-radius: 12px; padding: 4px 8px; %1 }")
                                .arg(kTechnicalField.css()));
        caption->setBuddy(edit);
        row->addWidget(icon);
        row->addWidget(edit, 1);
        col->addWidget(caption);
        col->addLayout(row);
        fields_.append(edit);
    }
    probric_ = new QCheckBox(QStringLiteral("Problema ricorrente"), form);
    probric_->setObjectName(QStringLiteral("probric"));
    probric_->setStyleSheet(QStringLiteral("QCheckBox { %1 spacing: 12px; padding: 4px 0; }"
                                           "QCheckBox::indicator { width: 22px; height: 22px; }")
                                .arg(TextStyle{blackText, 17, 600}.css()));
    // From the call: a tick that started empty would clear a flag set on the server.
    probric_->setChecked(call_->probric);
    col->addWidget(probric_, 0, Qt::AlignLeft);
    col->addSpacing(30);
    save_ = greyButton(QStringLiteral("Salva"), form);
    save_->setObjectName(QStringLiteral("salva"));
    save_->setMinimumSize(300, 40);
    save_->setMaximumSize(500, 50);
    col->addWidget(save_, 0, Qt::AlignHCenter);
    bottomSpace_ = new QWidget(form);
    col->addWidget(bottomSpace_);
    connect(save_, &QPushButton::clicked, this, &TecnicalInfoService::save);

    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // form was created without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(form);
    monitor_ = new ConnectionMonitor(scroll, this);
    body()->addWidget(monitor_, 1);
    // Seen before the field that has the focus: a text field would take Alt+Left for itself.
    for (QWidget *w : findChildren<QWidget *>()) w->installEventFilter(this);
    // findChildren() does not return the screen itself, so it needs its own filter. Both steps
    // come last because a widget created later would not be covered.
    installEventFilter(this);
}

// Makes the leave keys work whichever child has the focus. Returning true consumes the key even
// when no navigator is found. Escape counts only without modifiers, and Left only with Alt, so a
// plain Left still moves the text cursor.
bool TecnicalInfoService::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool leave = (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier) ||
                           key->key() == Qt::Key_Back ||
                           (key->key() == Qt::Key_Left && key->modifiers() == Qt::AltModifier);
        if (leave) {
            if (Navigator *nav = Navigator::of(this)) nav->back(this);
            return true;
        }
    }
    return AppScreen::eventFilter(watched, event);
}

// Null for a name that is not in kReadings; the tick is not among these fields.
QPlainTextEdit *TecnicalInfoService::field(const QString &name) const {
    for (QPlainTextEdit *f : fields_)
        if (f->objectName() == name) return f;
    return nullptr;
}

// Overwrites all the readings, changed or not. The call is complete before the screen is popped,
// so whoever waits for the result finds the new values in it.
void TecnicalInfoService::save() {
    for (int i = 0; i < fields_.size(); ++i) (*call_).*(kReadings[i].field) = fields_[i]->toPlainText();
    call_->probric = probric_->isChecked();
    if (Navigator *nav = Navigator::of(this)) nav->popScreenOf(this, true);
}

void TecnicalInfoService::resizeEvent(QResizeEvent *event) {
    AppScreen::resizeEvent(event);
    // Blank space of 40% of the window height, 320 for a window of 800, lets "Salva" and the last
    // fields be scrolled well above the bottom edge.
    bottomSpace_->setFixedHeight(int((window() ? window()->height() : height()) * 0.4));
}
