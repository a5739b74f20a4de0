// The main window's fixed geometry: positions and sizes are given in units of the window as
// laid out for an 11-pixel font, and scaled to the font the user chose.
#pragma once

#include <QRect>
#include <QString>

class QComboBox;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace orvane::ui {

class TriStateBox;

struct Placer {
    double scale = 1.0;

    /// The scale for a font: 1 up to the 11-pixel font the layout was drawn for, larger above.
    static double forFont(const QFont &font);

    int px(int v) const;
    QRect rect(int x, int y, int w, int h) const;
    void place(QWidget *w, int x, int y, int width, int height) const;
    void move(QWidget *w, int x, int y) const;

    QLabel *label(QWidget *parent, const QString &name, const QString &text, int x, int y, int w,
                  int h = 18) const;
    QLineEdit *field(QWidget *parent, const QString &name, const QString &text, int x, int y,
                     int w) const;
    QPushButton *button(QWidget *parent, const QString &name, const QString &text, int x, int y,
                        int w, int h = 24) const;
    TriStateBox *box(QWidget *parent, const QString &name, const QString &text, int x, int y,
                     int w) const;
    QFrame *panel(QWidget *parent, const QString &name, int x, int y, int w, int h) const;
    /// An editable page list: "All", then 1 to 16.
    QComboBox *pageList(QWidget *parent, const QString &name, int x, int y) const;
};

/// The entry a list shows: the selected one while its text stands, else the entry with
/// exactly the typed text, else -1 (typed text that names no entry).
int shownIndex(const QComboBox *c);

} // namespace orvane::ui
