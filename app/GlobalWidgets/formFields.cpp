#include "GlobalWidgets/formFields.h"

#include "GlobalWidgets/customDialogs.h"
#include "constants.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>
#include <QValidator>

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QRegularExpression>
#include <QToolButton>

#include <limits>

namespace {

// The outline is drawn before the brush is set, so only the pupil is filled. setObscured() passes
// the hidden state as crossed, so the stroke appears while the text is masked.
QIcon eyeIcon(bool crossed) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(iconFormText, 4));
    QPainterPath eye;
    eye.moveTo(4, 24);
    eye.quadTo(24, 4, 44, 24);
    eye.quadTo(24, 44, 4, 24);
    p.drawPath(eye);
    p.setBrush(iconFormText);
    p.drawEllipse(QPointF(24, 24), 6, 6);
    if (crossed) p.drawLine(8, 40, 40, 8);
    return QIcon(pm);
}

// Refuses a text longer than the limit. The line edit's own maximum would cut it silently, so that
// one is set past anything a paste brings and this check decides instead.
class LengthLimit : public QValidator {
public:
    LengthLimit(int maxChars, QObject *parent) : QValidator(parent), maxChars_(maxChars) {}
    State validate(QString &input, int &) const override { return input.size() > maxChars_ ? Invalid : Acceptable; }

private:
    int maxChars_;
};

}  // namespace

QString tooLongText(int maxChars) { return QStringLiteral("Testo troppo lungo: al massimo %1 caratteri.").arg(maxChars); }

namespace {

// The paste key is judged by the clipboard's length before the line edit takes the text in: it
// would otherwise insert a paste of megabytes a character at a time only to take it out again.
class PasteLength : public QObject {
public:
    PasteLength(QLineEdit *edit, int maxChars) : QObject(edit), edit_(edit), maxChars_(maxChars) {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() != QEvent::KeyPress || !static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste) ||
            edit_->isReadOnly())
            return false;
        const qsizetype kept = edit_->text().size() - edit_->selectedText().size();
        if (kept + QGuiApplication::clipboard()->text().size() <= maxChars_) return false;
        emit edit_->inputRejected();
        return true;
    }

private:
    QLineEdit *edit_;
    int maxChars_;
};

}  // namespace

void refuseLongerThan(QLineEdit *edit, int maxChars) {
    edit->setMaxLength(std::numeric_limits<int>::max());
    edit->setValidator(new LengthLimit(maxChars, edit));
    new PasteLength(edit, maxChars);
}

bool isValidEmail(const QString &text) {
    // Local part of the usual characters, a domain of labels and a top-level name of letters.
    static const QRegularExpression re(QStringLiteral(
        R"(^[A-Za-z0-9.!#$%&'*+/=?^_`{|}~-]+@[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\.[A-Za-z]{2,}$)"));
    return re.match(text).hasMatch() && !text.contains(QStringLiteral(".."));
}

CustomTextField::CustomTextField(const QString &hint, bool password, Check check, QWidget *parent,
                                 const QIcon &prefixIcon)
    : QWidget(parent), check_(std::move(check)) {
    setObjectName(hint);
    auto *box = new QWidget(this);
    box->setObjectName(QStringLiteral("fieldBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#fieldBox { background: #F5F5F5; border-radius: 15px; }"));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(14, 4, 8, 4);
    if (!prefixIcon.isNull()) {
        auto *icon = new QLabel(box);
        icon->setPixmap(prefixIcon.pixmap(22, 22));
        row->addWidget(icon);
    }
    edit_ = new QLineEdit(box);
    setFocusProxy(edit_);
    edit_->setPlaceholderText(hint);
    // The hint is the field's only label; a screen reader says it once the field holds text too.
    edit_->setAccessibleName(hint);
    edit_->setFrame(false);
    edit_->setMinimumHeight(40);
    edit_->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; color: %1; font-family: Nunito; font-size: 18px; }")
            .arg(blackText.name()));
    QPalette pal = edit_->palette();
    pal.setColor(QPalette::PlaceholderText, greyFormText);
    edit_->setPalette(pal);
    row->addWidget(edit_, 1);
    refuseLongerThan(edit_);
    connect(edit_, &QLineEdit::inputRejected, this, [this] {
        // Only a text over the limit is refused: the field shows what it still holds, and why.
        showsRefusal_ = true;
        error_->setText(tooLongText(kMaxFieldChars));
        error_->show();
        error_->raise();
    });
    if (password) {
        eye_ = new QToolButton(box);
        eye_->setObjectName(QStringLiteral("eye"));
        eye_->setAutoRaise(true);
        eye_->setCursor(Qt::PointingHandCursor);
        eye_->setToolTip(QStringLiteral("Mostra o nascondi la password"));
        eye_->setAccessibleName(eye_->toolTip());
        eye_->setFocusPolicy(Qt::NoFocus);
        row->addWidget(eye_);
        connect(eye_, &QToolButton::clicked, this, [this] { setObscured(!obscured()); });
        setObscured(true);
    }
    auto *col = new QVBoxLayout(this);
    // The message line is part of the field's own bottom margin, so showing it never moves the
    // fields below.
    col->setContentsMargins(30, 20, 30, 18);
    col->addWidget(box);
    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("error"));
    error_->setStyleSheet(QStringLiteral("color: #D32F2F; font-family: Nunito; font-size: 13px;"));
    error_->hide();
    // Enter never sends what a button sends unless the form says so: it moves on, like Tab.
    connect(edit_, &QLineEdit::returnPressed, this, [this] {
        if (submitsOnEnter_) {
            emit submitted();
            return;
        }
        for (QWidget *next = edit_->nextInFocusChain(); next && next != edit_; next = next->nextInFocusChain()) {
            if (next->isVisible() && next->isEnabled() && (next->focusPolicy() & Qt::TabFocus) && !next->focusProxy()) {
                next->setFocus(Qt::TabFocusReason);
                return;
            }
        }
    });
    connect(edit_, &QLineEdit::textChanged, this, [this] {
        if (showsRefusal_) {
            showsRefusal_ = false;
            error_->hide();
        } else if (error_->isVisible()) {
            validate();
        }
    });
}

void CustomTextField::setObscured(bool hidden) {
    edit_->setEchoMode(hidden ? QLineEdit::Password : QLineEdit::Normal);
    if (eye_) eye_->setIcon(eyeIcon(hidden));
}

bool CustomTextField::validate() {
    showsRefusal_ = false;
    const QString message = check_ ? check_(edit_->text()) : QString();
    error_->setText(message);
    error_->setVisible(!message.isEmpty());
    error_->raise();
    return message.isEmpty();
}

QString CustomTextField::errorText() const { return error_->isVisible() ? error_->text() : QString(); }

// Matches the margins of the outer layout: at width 400 the label runs from 46 to 370, where the
// box ends, and fills the 18 pixels below it.
void CustomTextField::resizeEvent(QResizeEvent *) { error_->setGeometry(46, height() - 18, width() - 76, 18); }

bool validateAll(const QList<CustomTextField *> &fields) {
    bool ok = true;
    // validate() stands left of && so that it runs even after a failure; the other way round,
    // fields after the first bad one would show no message. An empty list passes.
    for (CustomTextField *f : fields) ok = f->validate() && ok;
    return ok;
}

// --- bounded multi-line field ------------------------------------------------------------------

BoundedTextEdit::BoundedTextEdit(int maxChars, QWidget *parent) : QPlainTextEdit(parent), maxChars_(maxChars) {}

bool BoundedTextEdit::fits(qsizetype incoming) const {
    const QTextCursor cursor = textCursor();
    // The document counts the paragraph separator it always ends with.
    const qsizetype kept = document()->characterCount() - 1 - (cursor.selectionEnd() - cursor.selectionStart());
    return kept + incoming <= maxChars_;
}

void BoundedTextEdit::refuse() {
    CustomSnackBar::show(this, tooLongText(maxChars_), 2000);
    emit refused();
}

void BoundedTextEdit::insertFromMimeData(const QMimeData *source) {
    // Only the length is looked at before deciding: a paste of megabytes is refused without ever
    // being laid out.
    if (source && source->hasText() && !fits(source->text().size())) {
        refuse();
        return;
    }
    QPlainTextEdit::insertFromMimeData(source);
}

void BoundedTextEdit::keyPressEvent(QKeyEvent *event) {
    const QString text = event->text();
    const bool adds = !isReadOnly() && !text.isEmpty() && (text.at(0).isPrint() || event->key() == Qt::Key_Return ||
                                                           event->key() == Qt::Key_Enter);
    if (adds && !event->matches(QKeySequence::Paste) && !fits(text.size())) {
        refuse();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void BoundedTextEdit::inputMethodEvent(QInputMethodEvent *event) {
    if (!event->commitString().isEmpty() && !fits(event->commitString().size())) {
        refuse();
        event->accept();
        return;
    }
    QPlainTextEdit::inputMethodEvent(event);
}
