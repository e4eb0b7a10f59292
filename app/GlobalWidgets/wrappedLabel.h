// A label whose text wraps and that always asks its layout for the height its wrapped text
// needs, at the width it will really get: a layout that centres a plain wrapped label gives it a
// guessed height and cuts the first and last lines off.
#pragma once

#include "app_export.h"
#include "constants.h"

#include <QLabel>

class APP_EXPORT WrappedLabel : public QLabel {
    Q_OBJECT
public:
    // maxWidth: the widest the label grows before it wraps.
    WrappedLabel(const QString &text, const TextStyle &style, int maxWidth, QWidget *parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // A centring layout asks for the height at its whole width but then gives the label only its
    // preferred width; the height must be the one for the width the label will really have.
    int heightForWidth(int width) const override;

private:
    int preferredWidth() const;
    int maxWidth_;
};
