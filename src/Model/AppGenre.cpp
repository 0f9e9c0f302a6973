/*
 * Supplies the fixed genre table, built on the first call and shared by reference with each caller
 * afterwards.
 */
#include "Model/AppGenre.h"

namespace Velmora::Model {

// The reference stays valid until static objects are destroyed at exit, so callers may keep it
// while the program runs. Initialisation of the local static is thread-safe, and the list is
// const, so concurrent readers need no lock.
const QList<AppGenre> &AppGenre::all()
{
    // The order is what callers show and does not follow the ids (6014 comes before 6016, then
    // 6008), so finding a genre by id takes a linear scan. Moving a row changes the display, and
    // "Overall" with id 0 has to stay first.
    static const QList<AppGenre> genres{
        {0, QStringLiteral("Overall"), QStringLiteral("trophy")},
        {6014, QStringLiteral("Games"), QStringLiteral("gamecontroller")},
        {6016, QStringLiteral("Entertainment"), QStringLiteral("popcorn")},
        {6008, QStringLiteral("Photo & Video"), QStringLiteral("photo")},
        {6005, QStringLiteral("Social Networking"), QStringLiteral("bubble.left.and.bubble.right")},
        {6007, QStringLiteral("Productivity"), QStringLiteral("checklist")},
        {6015, QStringLiteral("Finance"), QStringLiteral("dollarsign.circle")},
        {6013, QStringLiteral("Health & Fitness"), QStringLiteral("heart")},
        {6012, QStringLiteral("Lifestyle"), QStringLiteral("sparkles")},
        {6017, QStringLiteral("Education"), QStringLiteral("graduationcap")},
        {6023, QStringLiteral("Food & Drink"), QStringLiteral("fork.knife")},
        {6024, QStringLiteral("Shopping"), QStringLiteral("cart")},
        {6000, QStringLiteral("Business"), QStringLiteral("briefcase")},
        {6011, QStringLiteral("Music"), QStringLiteral("music.note")},
        {6004, QStringLiteral("Sports"), QStringLiteral("sportscourt")},
        {6003, QStringLiteral("Travel"), QStringLiteral("airplane")},
        {6009, QStringLiteral("News"), QStringLiteral("newspaper")},
        {6002, QStringLiteral("Utilities"), QStringLiteral("wrench.and.screwdriver")},
        {6006, QStringLiteral("Reference"), QStringLiteral("book")},
        {6018, QStringLiteral("Books"), QStringLiteral("books.vertical")},
        {6010, QStringLiteral("Navigation"), QStringLiteral("location")},
        {6020, QStringLiteral("Medical"), QStringLiteral("cross.case")},
        {6027, QStringLiteral("Graphics & Design"), QStringLiteral("paintbrush")},
        {6026, QStringLiteral("Developer Tools"), QStringLiteral("hammer")},
        {6001, QStringLiteral("Weather"), QStringLiteral("cloud.sun")},
    };
    return genres;
}

} // namespace Velmora::Model
