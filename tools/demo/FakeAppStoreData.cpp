/*
 * Holds the word lists the invented store is put together from: kinds of app, studio names, seller
 * endings, language codes, search phrases and review texts. Each list is a function-local static,
 * so it is built once, on the first call that needs it, and callers may come in any order. The
 * lists go out by const reference, so nothing is copied and a caller may keep the reference while
 * the program runs. The only choice made here is which of three review lists fits a tone.
 */
#include "FakeAppStoreData.h"

namespace Velmora::Demo::FakeAppStoreData {

// Each entry is filled by position in the field order of Topic: genre id, genre name, products,
// pitch, detail, phrases. Pitch and detail are both plain strings, so swapping them would still
// compile and only show up as the wrong text in the wrong place.
const QList<Topic> &topics()
{
    // The genre id is no key for a topic: 6013 stands on six entries and 6007 on two. Id and genre
    // name are written out again in each entry and nothing ties them together, so renaming a genre
    // means changing all its entries. Phrase weights here run from 30 to 98 and mean something
    // only in comparison with each other.
    static const QList<Topic> list{
        {6013, "Health & Fitness",
         {"Habit Tracker", "Habit Journal", "Daily Habits", "Routine Planner", "Streak Counter", "Goal Tracker"},
         "Small routines that stick",
         "Check in once a day, watch your streaks grow and get a nudge when a habit slips.",
         {{"habit tracker", 98}, {"habits", 80}, {"habit tracker app", 70}, {"habit builder", 55},
          {"habit journal", 40}, {"routine", 60}, {"routine planner", 45}, {"streak tracker", 38},
          {"daily habits", 50}, {"goal tracker", 62}, {"goals", 58}}},
        {6013, "Health & Fitness", {"Mood Journal", "Mood Diary", "Gratitude Journal", "Feelings Log"},
         "Notice how your days feel",
         "Log your mood in two taps, add a line of thanks and see the patterns of your week.",
         {{"mood tracker", 88}, {"mood journal", 66}, {"mood diary", 41}, {"gratitude journal", 64},
          {"journal", 95}, {"journal with prompts", 30}}},
        {6013, "Health & Fitness", {"Water Reminder", "Hydration Log", "Drink Water Tracker"},
         "Sip, log, repeat",
         "Gentle reminders through the day and a glass-by-glass log of what you drank.",
         {{"water reminder", 77}, {"water tracker", 69}, {"drink water", 52}, {"hydration", 35}}},
        {6013, "Health & Fitness", {"Sleep Sounds", "Sleep Tracker", "White Noise", "Bedtime Stories"},
         "Wind down and rest well",
         "Mix rain, fan and ocean sounds, set a fade-out timer and wake up to a gentle tone.",
         {{"sleep", 92}, {"sleep sounds", 86}, {"sleep tracker", 80}, {"white noise", 83},
          {"bedtime stories", 40}}},
        {6007, "Productivity", {"Focus Timer", "Pomodoro Timer", "Study Timer", "Deep Work"},
         "Work in calm, timed blocks",
         "Start a focus block, take the break it suggests and review where your hours went.",
         {{"focus", 74}, {"focus timer", 61}, {"pomodoro", 63}, {"pomodoro timer", 57}, {"study timer", 46}}},
        {6015, "Finance", {"Budget Planner", "Expense Tracker", "Spending Log", "Savings Goals"},
         "Know where your money goes",
         "Sort spending into envelopes, set a savings goal and get a clear monthly summary.",
         {{"budget", 90}, {"budget planner", 79}, {"expense tracker", 72}, {"savings goals", 33}}},
        {6013, "Health & Fitness", {"Workout Log", "Step Counter", "Home Workout", "Stretching Coach"},
         "Move a little every day",
         "Short routines for home, a step count on your wrist and a log of every session.",
         {{"workout", 96}, {"step counter", 81}, {"home workout", 76}, {"workout log", 54}, {"stretching", 44}}},
        {6013, "Health & Fitness", {"Meditation", "Breathing Coach", "Calm Mind", "Mindful Minutes"},
         "A quieter mind in minutes",
         "Guided sessions from three to twenty minutes and breathing patterns for tense moments.",
         {{"meditation", 94}, {"calm", 71}, {"mindfulness", 67}, {"breathing exercises", 58}, {"calm sounds", 36}}},
        {6007, "Productivity", {"To Do List", "Checklist", "Notes", "Task Planner"},
         "Everything you need to do, in one place",
         "Lists, due dates and reminders that sync across your devices.",
         {{"to do list", 93}, {"notes", 89}, {"todo", 75}, {"checklist", 65}, {"task planner", 49}}},
        {6023, "Food & Drink", {"Meal Planner", "Recipe Box", "Grocery List"},
         "Plan the week's meals",
         "Save recipes, plan dinners for the week and turn them into a shopping list.",
         {{"recipes", 87}, {"grocery list", 78}, {"meal planner", 73}, {"recipe box", 34}}},
        {6017, "Education", {"Flashcards", "Vocabulary Builder", "Word of the Day"},
         "Learn words that stay",
         "Spaced repetition decks, a new word each morning and quick quizzes on the go.",
         {{"flashcards", 68}, {"vocabulary", 56}, {"word of the day", 48}}},
        {6012, "Lifestyle", {"Plant Care", "Garden Journal", "Watering Reminder"},
         "Happy plants, less guessing",
         "Watering schedules for each plant, light tips and a journal of new leaves.",
         {{"plant identifier", 82}, {"plant care", 59}, {"garden planner", 37}, {"watering reminder", 31}}},
    };
    return list;
}

// Names are single words with no space around them, ready to be joined with a product or a seller
// suffix. All forty differ, so no two entries stand for the same studio name.
const QStringList &brands()
{
    static const QStringList list{
        "Tidewell", "Brightloop", "Mossy", "Quillo", "Northpine", "Pebble", "Orchard", "Kitewise",
        "Fernbrook", "Juniper", "Sundial", "Cobalt", "Marigold", "Plumtree", "Hollowbay", "Ravenwick",
        "Saltmarsh", "Emberly", "Lanternfish", "Oakridge", "Driftwood", "Honeycomb", "Bluefinch", "Willowby",
        "Copperleaf", "Starling", "Greystone", "Meadowlark", "Thistle", "Riverstone", "Nimbus", "Foxglove",
        "Bramble", "Cinder", "Halcyon", "Larkspur", "Wrenfield", "Zephyr", "Ambergate", "Mistral",
    };
    return list;
}

// Each ending brings its own leading space and is appended directly: "Tidewell" and " Labs" give
// "Tidewell Labs". An entry without that space would run into the name before it.
const QStringList &sellerSuffixes()
{
    static const QStringList list{" Labs", " Studio", " Apps Ltd", " Software", " & Co."};
    return list;
}

// The routes copy an app's languages into languageCodesISO2A as they stand, with no change of
// case, so a new code has to be two upper-case letters already.
const QStringList &languageCodes()
{
    static const QStringList list{"EN", "DE", "FR", "ES", "IT", "JA", "NL", "PT", "SV", "KO", "PL", "TR"};
    return list;
}

// None of these texts repeats a phrase from topics(), so no phrase carries two weights. The
// numbers compare directly with the topic weights: "calendar" at 97 comes just below "habit
// tracker" at 98, and "dailies" at 18 is the lowest in both tables.
const QList<WeightedPhrase> &extraPhrases()
{
    static const QList<WeightedPhrase> list{
        {"daily planner", 48},   {"daily journal", 47},   {"morning routine", 42}, {"planner", 91},
        {"tracker", 57},         {"calendar", 97},        {"streaks", 39},         {"self care", 66},
        {"mood board", 29},      {"habit", 27},           {"timer", 84},           {"reminder", 72},
        {"dailies", 18},         {"tracker for habits", 22}, {"counter", 43},      {"night routine", 26},
    };
    return list;
}

// Takes a tone, not a star rating: handing over 2 for a two-star review would return the list of
// praise. Out-of-range tones still get a list, since -1 falls to the low one and 7 to the high
// one.
const QList<ReviewText> &reviewTexts(int tone)
{
    // The three lists differ in length (four, three and five), so an index has to be kept within
    // the size of the list that was returned: 3 is the last entry of the low list but already past
    // the end of the middle one.
    static const QList<ReviewText> low{
        {"Lost my streak", "An update reset my history and support has not answered yet."},
        {"Too many prompts", "It keeps asking me to subscribe before I can try the basics."},
        {"Widget never updates", "The home screen widget shows yesterday until I open the app."},
        {"Crashes on launch", "Since the last version it closes right after the splash screen."},
    };
    static const QList<ReviewText> middle{
        {"Nice but basic", "Does the job. I would like weekly goals and a dark theme."},
        {"Good idea", "Clean design, but reminders sometimes arrive late."},
        {"Almost there", "Please let me reorder the list and export my data."},
    };
    static const QList<ReviewText> high{
        {"Exactly what I needed", "Simple, quick to use and it has kept me on track for months."},
        {"Love the reminders", "The gentle nudges work. Three weeks in and still going."},
        {"Calm and clear", "No clutter, no noise. Just the things I want to do today."},
        {"Worth it", "Bought the full version after a week. The charts are lovely."},
        {"Daily companion", "I open it every morning with my coffee."},
    };
    return tone <= 0 ? low : tone == 1 ? middle : high;
}

// Twelve names cannot cover three pages of ten reviews without repeats, so a name does not
// identify a review.
const QStringList &reviewerNames()
{
    static const QStringList list{"maplefern", "robin.k", "quietowl", "jo_runs", "tealkettle", "sam_w",
                                  "pinecone88", "lunchbox", "northwind", "ada.l", "bluecup", "wrenny"};
    return list;
}

} // namespace Velmora::Demo::FakeAppStoreData
