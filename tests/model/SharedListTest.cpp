/*
 * Tests the copy-on-write containers of the model. A SharedList copy shares storage until mut,
 * erase, insert or eraseIf writes to it. Default Cow values share one instance until edit. Both
 * compare by value, so a copy that changed and was changed back equals its source again. The tests
 * also check that Track::sort is stable for equal starts, and that a Project snapshot is unchanged
 * after the original's clip is edited through mut.
 */
#include <gtest/gtest.h>

#include "model/Project.h"

using namespace orv;

TEST(SharedList, CopiesShareUntilWrittenAndWritesStayLocal) {
    SharedList<Clip> original;
    for (int i = 0; i < 5; ++i) {
        Clip clip;
        clip.start = i * 10;
        original.push_back(clip);
    }
    SharedList<Clip> copy = original;
    EXPECT_TRUE(copy.sharesStorageWith(original));
    copy.mut(2).duration = 7;
    EXPECT_FALSE(copy.sharesStorageWith(original));
    // The loop never sets duration, so 1 is what a default Clip carries, and the original keeps
    // that value after the copy's write.
    EXPECT_EQ(original[2].duration, 1);
    EXPECT_EQ(copy[2].duration, 7);
    EXPECT_NE(copy, original);
    copy.mut(2).duration = 1;
    EXPECT_EQ(copy, original);  // equal by value once changed back

    copy.erase(0);
    copy.insert(0, original[0]);
    EXPECT_EQ(copy, original);
    // The starts are 0, 10, 20, 30 and 40, so eraseIf drops the clips at 30 and 40 and returns 2,
    // leaving three in the copy and five in the original.
    EXPECT_EQ(copy.eraseIf([](const Clip& c) { return c.start >= 30; }), 2u);
    EXPECT_EQ(copy.size(), 3u);
    EXPECT_EQ(original.size(), 5u);
}

TEST(SharedList, StableSortKeepsEqualStartsInOrder) {
    Track track;
    for (std::int64_t start : {30, 10, 10, 0}) {
        Clip clip;
        clip.start = start;
        clip.name = std::to_string(track.clips.size());
        track.clips.push_back(clip);
    }
    track.sort();
    std::vector<std::string> names;
    for (const Clip& c : track.clips) names.push_back(c.name);
    // The starts 30, 10, 10 and 0 get the names "0" to "3" in push order. Sorting gives 0 ("3"),
    // then both 10s in their old order ("1", "2"), then 30 ("0").
    EXPECT_EQ(names, (std::vector<std::string>{"3", "1", "2", "0"}));
}

TEST(SharedList, ProjectCopyIsIndependent) {
    Project project = Project::makeNew();
    Clip clip;
    project.active().video[0].clips.push_back(clip);
    Project snapshot = project;
    project.active().video[0].clips.mut(0).transform.opacity = 0.5;
    EXPECT_EQ(snapshot.active().video[0].clips[0].transform.opacity, 1.0);
    EXPECT_NE(snapshot, project);
}

TEST(Cow, CopiesShareUntilEditedAndEditsStayLocal) {
    Cow<ColorGrade> grade;
    EXPECT_TRUE(grade.sharesValueWith(Cow<ColorGrade>()));  // one default instance
    EXPECT_EQ(grade, ColorGrade{});

    Cow<ColorGrade> copy = grade;
    copy.edit().master.points.push_back({0.5, 0.6});
    EXPECT_FALSE(copy.sharesValueWith(grade));
    // The default grade's master curve holds two points, and the push went only onto the copy's
    // own value.
    EXPECT_EQ(grade->master.points.size(), 2u);
    EXPECT_EQ(copy->master.points.size(), 3u);
    EXPECT_NE(copy, grade);
    EXPECT_TRUE(Cow<ColorGrade>().sharesValueWith(grade));  // the default was not touched

    // A sole owner edits in place; equal values that are not shared still compare equal.
    const ColorGrade* before = &copy.get();
    copy.edit().exposure = 0.5;
    EXPECT_EQ(&copy.get(), before);
    ColorGrade plain = copy;
    EXPECT_EQ(Cow<ColorGrade>(plain), copy);
    EXPECT_EQ(plain, copy);
}
