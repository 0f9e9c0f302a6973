#include "Views/Kit/Theme.h"

#include "Views/Kit/Typography.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStyleFactory>
#include <QTextStream>

namespace Velmora::Views {
namespace {

QPalette &startupPalette()
{
    static QPalette palette = QGuiApplication::palette();
    return palette;
}

std::optional<bool> gtkPrefersDark()
{
    const QString theme = qEnvironmentVariable("GTK_THEME");
    if (!theme.isEmpty())
        return theme.contains(QLatin1String("dark"), Qt::CaseInsensitive);
    for (const char *folder : {"gtk-4.0", "gtk-3.0"}) {
        QFile file(QDir::homePath() + QStringLiteral("/.config/") + QLatin1String(folder)
                   + QStringLiteral("/settings.ini"));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        QTextStream in(&file);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            if (line.startsWith(QLatin1String("gtk-application-prefer-dark-theme")))
                return line.endsWith(QLatin1Char('1')) || line.endsWith(QLatin1String("true"));
            if (line.startsWith(QLatin1String("gtk-theme-name")))
                return line.contains(QLatin1String("dark"), Qt::CaseInsensitive);
        }
    }
    return std::nullopt;
}

} // namespace

QPalette Theme::lightPalette()
{
    QPalette p;
    const QColor window(0xec, 0xec, 0xec), base(0xff, 0xff, 0xff), text(0x1d, 0x1d, 0x1f);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0xf5, 0xf5, 0xf5));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0xf6, 0xf6, 0xf6));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 64));
    p.setColor(QPalette::Highlight, QColor(22, 115, 81));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 64));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 64));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 64));
    return p;
}

QPalette Theme::darkPalette()
{
    QPalette p;
    const QColor window(0x1e, 0x1e, 0x1e), base(0x28, 0x28, 0x28), text(0xf5, 0xf5, 0xf7);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, QColor(0x2f, 0x2f, 0x2f));
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3a));
    p.setColor(QPalette::ButtonText, text);
    p.setColor(QPalette::ToolTipBase, base);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::PlaceholderText, QColor(255, 255, 255, 64));
    p.setColor(QPalette::Highlight, QColor(50, 165, 118));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor(255, 255, 255, 64));
    p.setColor(QPalette::Disabled, QPalette::Text, QColor(255, 255, 255, 64));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(255, 255, 255, 64));
    return p;
}

bool Theme::systemPrefersDark()
{
    if (const auto gtk = gtkPrefersDark())
        return *gtk;
    return startupPalette().color(QPalette::Window).lightnessF() < 0.5;
}

void Theme::applyAppearance(const QString &appearance)
{
    if (!qApp)
        return;
    bool dark = false;
    if (appearance == QLatin1String("dark"))
        dark = true;
    else if (appearance != QLatin1String("light"))
        dark = systemPrefersDark();
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
}

void Theme::install()
{
    startupPalette(); // remember the platform's own palette before it is replaced
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setFont(Typography::systemFont(13));
}

} // namespace Velmora::Views
