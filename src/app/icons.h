#pragma once

#include <QIcon>
#include <QString>

namespace qm::app {

// The pictures the program shows. Toolbar pictures come from the desktop's
// icon theme by their freedesktop names, with drawings of our own where the
// theme has none, so the toolbar is never blank.
enum class TPicture {
    NewFile,
    OpenFile,
    SaveFile,
    CloseFile,
    NewTopic,
    NewArticle,
    Search,
    Print,
    About,
    Quit,
    First,
    Prior,
    Next,
    Last,
    Insert,
    Delete,
    Edit,
    Post,
    Cancel,
    Program,
};

// The freedesktop name of the picture; empty for pictures only we draw.
QString ThemeName(TPicture picture);
// The picture from the theme, else our own drawing of it.
QIcon PictureIcon(TPicture picture);
// Our own drawing, `size` pixels square.
QPixmap DrawnPicture(TPicture picture, int size);

}  // namespace qm::app
