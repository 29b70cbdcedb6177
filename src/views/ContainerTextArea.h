#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class TextArea;
class TextEncoding;

// The editor: two text areas on the same rectangle, TextArea1h (long lines kept whole, with a
// horizontal scroll bar) and TextArea1nh (lines wrapped at its width). Exactly one of them is
// shown once the container has opened; the visible area is TextArea1h when its own visibility
// flag is set and TextArea1nh otherwise, whatever the container's own visibility.
class ContainerTextArea : public QWidget
{
    Q_OBJECT
public:
    explicit ContainerTextArea(QWidget *parent = nullptr);

    // The visible area's whole text, as UTF-8 bytes.
    QByteArray AllText() const;
    // The size of AllText() in bytes, without taking the text.
    qsizetype AllTextSize() const;
    // Sets the text of TextArea1h, then of TextArea1nh; raises no TextChanged.
    void setAllText(const QByteArray &utf8);
    // Whether the visible area holds at least one character (costs the same for any text).
    bool HasText() const;

    // Shows the wrapping area for true and the other one for false, moving the text into the
    // area that is shown; the hidden one is left empty and takes no focus. The user's place
    // moves along: the selection, the first line on screen and the keyboard focus. Raises
    // TextChanged once, last.
    void DisplayTextarea(bool wrap);
    // Converts the visible text to the target encoding and back, so that what the encoding
    // cannot hold is replaced, and writes the result to both areas. Returns how many characters
    // were replaced.
    qsizetype SetEncoding(const TextEncoding &target);

    TextArea *TextArea1h() const;
    TextArea *TextArea1nh() const;
    TextArea *VisibleArea() const;

    void SelectAllText();
    void CopySelectedTextToClipboard();
    void PasteTextFromClipboard();
    void CutSelectedTextToClipboard();
    // Runs the operation named by a context-menu item: "Cut", "Copy", "Paste" or "Select All",
    // in any letter case. Any other text does nothing.
    void HandleContextmenuClick(const QString &itemText);

    // Shows TextArea1h; runs once, by itself on the first show, or earlier when called.
    void Event_Open();

signals:
    // The visible area's text changed through the user, or the areas were switched.
    void TextChanged();
    // A file was dropped on the visible area; only the first item of a drag counts.
    void FileDropped(const QString &path);

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void placeAreas();
    void connectArea(TextArea *area);

    TextArea *mTextArea1h = nullptr;
    TextArea *mTextArea1nh = nullptr;
    bool mOpened = false;
    bool mAreasPlaced = false;
};
