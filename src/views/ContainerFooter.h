#pragma once

#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QMenu;

// The strip along the bottom of the main window: from left to right the last status message,
// the name of the recognised text encoding (its context menu offers four encodings), the size
// of the byte buffer and the window's size grip. Holds no state beyond the label texts.
class ContainerFooter : public QWidget
{
    Q_OBJECT
public:
    explicit ContainerFooter(QWidget *parent = nullptr);

    QString StatusText() const;
    void setStatusText(const QString &text);
    // Shows the buffer's size as ByteCountText words it.
    void setBufferBytes(qint64 n);
    QString EncodingText() const;
    void setEncodingText(const QString &text);

    QLabel *lbStatusText() const;
    QLabel *lbBytes() const;
    QLabel *lbEncoding() const;
    QWidget *cnGripImage() const;
    QFrame *Separator1() const;
    QFrame *Separator2() const;

    // The encoding menu: "UTF8", "UTF16", "ASCII", "Ansi". Choosing an item calls
    // chooseEncoding() with its text. The caller owns the menu.
    QMenu *buildEncodingMenu(QWidget *parent = nullptr);
    // Shows the item's text in lbEncoding, then raises TextEncodingChanged with it.
    void chooseEncoding(const QString &itemText);

signals:
    void TextEncodingChanged(const QString &name);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showEncodingMenu(const QPoint &position);
    void placeControls();

    QLabel *mLbStatusText = nullptr;
    QLabel *mLbBytes = nullptr;
    QWidget *mCnGripImage = nullptr;
    QFrame *mSeparator1 = nullptr;
    QFrame *mSeparator2 = nullptr;
    QLabel *mLbEncoding = nullptr;
};
