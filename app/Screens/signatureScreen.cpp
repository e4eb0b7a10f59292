/*
 * Lays out the signing form and gives derived screens the steps their save() needs. A completed
 * stroke sets signed_, the clear button empties the pad and resets it, and the save button calls
 * the derived save(), which can ask isSigned(), lock the button with setSaving() and get the PNG's
 * path from writeSignature(). The form lives inside a ConnectionMonitor, while the clear button
 * floats outside it and follows the connection through its own link.
 */
#include "Screens/signatureScreen.h"

#include "GlobalWidgets/Overlay.h"
#include "GlobalWidgets/floatingButtons.h"
#include "GlobalWidgets/formFields.h"
#include "GlobalWidgets/navDrawer.h"
#include "GlobalWidgets/pages.h"
#include "Models/errors.h"
#include "Platform/fileSaver.h"
#include "Platform/signaturePad.h"
#include "constants.h"

#include <QDebug>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

SignatureScreen::SignatureScreen(const QString &title, QWidget *parent) : AppScreen(parent) {
    setTitle(title);
    auto *form = new QWidget;
    form->setObjectName(QStringLiteral("form"));
    auto *col = new QVBoxLayout(form);
    col->setContentsMargins(24, 10, 24, 16);
    col->setSpacing(16);
    auto *frame = new QWidget(form);
    frame->setObjectName(QStringLiteral("padFrame"));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("#padFrame { background: white; border: 1px solid #BDBDBD; }"));
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(5, 5, 5, 5);
    pad_ = new SignaturePad(frame);
    pad_->setMinimumHeight(260);
    frameLayout->addWidget(pad_);
    col->addWidget(frame);
    name_ = new CustomTextField(QStringLiteral("Nome Cognome"), false, {}, form);
    name_->setObjectName(QStringLiteral("nomeCognome"));
    col->addWidget(name_);
    save_ = greyButton(QStringLiteral("Salva"), form);
    save_->setObjectName(QStringLiteral("salva"));
    save_->setMinimumSize(300, 40);
    save_->setMaximumSize(500, 50);
    col->addWidget(save_, 0, Qt::AlignHCenter);
    col->addStretch();
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(form);
    monitor_ = new ConnectionMonitor(scroll, this);
    body()->addWidget(monitor_, 1);

    auto *floating = new FloatingButtons(this, 80);
    clear_ = floating->addButton(symbolIcon(QStringLiteral("clear"), Qt::white), QStringLiteral("Pulisci"),
                                 QStringLiteral("pulisci"), greyLogo);
    // The signal tells only of changes, so the first state is set by hand; otherwise a screen
    // opened offline would show the button over a hidden form.
    clear_->setVisible(monitor_->showsContent());
    connect(monitor_, &ConnectionMonitor::onlineChanged, clear_, &QWidget::setVisible);

    connect(pad_, &SignaturePad::strokeCompleted, this, [this] {
        signed_ = true;
        qInfo().noquote() << QStringLiteral("Signature has been completed in Signature Pad");
    });
    // Both steps belong together: clearing only the pad would leave isSigned() true for an empty
    // one.
    connect(clear_, &QToolButton::clicked, this, [this] {
        pad_->clear();
        signed_ = false;
    });
    // Called through a lambda because save() is pure virtual here; by the time of a click the
    // derived version exists.
    connect(save_, &QPushButton::clicked, this, [this] { save(); });
}

QString SignatureScreen::writeSignature() {
    // Written whole, in a folder of this process's own: a file left half-written or put there
    // by someone else is never what gets uploaded.
    const QString folder = privateTempFolder();
    const QString path = folder.isEmpty() ? QString() : QDir(folder).filePath(QStringLiteral("firma.png"));
    // No folder gives an empty path, and the test then stops before the pad is encoded or written.
    // Callers must check for an empty result before uploading.
    if (path.isEmpty() || !writeFileAtomically(path, pad_->toPng())) {
        logError(QStringLiteral("firma non salvata in ") + path);
        return {};
    }
    return path;
}

// Moves the flag and the button together. A derived save() has to switch this off on its failure
// paths too, or the button stays disabled.
void SignatureScreen::setSaving(bool on) {
    saving_ = on;
    save_->setEnabled(!on);
}
