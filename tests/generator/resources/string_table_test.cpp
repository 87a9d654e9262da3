/*
 * Checks that each string id maps to its exact text through LoadStringText, after the table passes
 * its sortedness check; unknown ids such as 0 and 99999 must give an empty string.
 */
#include "generator/resources/string_table.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(StringTable, NumbersFindTheirExactTexts) {
    EXPECT_TRUE(StringTableIsSorted());
    struct Case {
        int id;
        const char* text;
    };
    const Case cases[] = {
        {IDS_ONLY_ONE_INSTANCE, "Only one instance of Netvolley V2 can run.\nPlease close the other instance."},
        {IDS_NO_INSTANCE_PROTECTION, "Cannot start protection mechanism against multiple instances."},
        {IDS_ABOUTBOX, "&About Netvolley..."},
        {IDS_RECEIVER_NOT_INTERRUPTED,
         "A background receiver process can not be interrupted. Please quit and restart Netvolley V2."},
        {0, ""},
        {99999, ""},
    };
    for (const Case& c : cases) EXPECT_STREQ(LoadStringText(c.id), c.text) << c.id;
    // Only the first 36 characters are compared, which is exactly the length of the quoted phrase,
    // so the rest of that notice can change without failing the test.
    EXPECT_EQ(std::strncmp(LoadStringText(IDS_MULTIPLE_INSTANCE_NOTICE), "File Downloading and Automation Tool", 36), 0);
}
