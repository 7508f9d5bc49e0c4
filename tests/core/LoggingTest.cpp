/*
 * Checks the printf-style formatting and its error path, the line-by-line log output on stdout,
 * and the shape of random hex strings and ids. Formatting and logging are compared with exact
 * text, while the random values are tested for length, alphabet and difference.
 */
#include <gtest/gtest.h>

#include <cwchar>

#include "engine/core/Identifiers.h"
#include "engine/core/Logging.h"

TEST(Logging, FormatsLikePrintf) {
    EXPECT_EQ(formatString("%d-%s-%.2f", 5, "x", 1.5), "5-x-1.50");
    EXPECT_EQ(formatString("%s", ""), "");
    EXPECT_EQ(formatString("[engine] %d ms", 12), "[engine] 12 ms");
}

TEST(Logging, FormatFailureRaises) {
    // A wide character the C locale cannot encode makes the formatter fail.
    const wchar_t unencodable[] = {0xD800, 0};
    try {
        // The %ls conversion encodes wide characters through the current locale; a code it cannot
        // encode makes printf-style functions report an error, which must arrive here as an
        // exception and not as a cut-off string.
        formatString("%ls", unencodable);
        FAIL() << "expected a formatting error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error during formatting.");
    }
}

TEST(Logging, LogMessageWritesOneLine) {
    testing::internal::CaptureStdout();
    logMessage("");
    logMessage("[graph] %d nodes", 3);
    // The newline is added by logMessage(), even to an empty message.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "\n[graph] 3 nodes\n");
}

TEST(Identifiers, RandomHexIsLowerCaseHexOfTwiceTheLength) {
    EXPECT_EQ(randomHex(0), "");
    for (uint32_t count : {1u, 4u, 16u}) {
        std::string hex = randomHex(count);
        ASSERT_EQ(hex.size(), count * 2);
        EXPECT_EQ(hex.find_first_not_of("0123456789abcdef"), std::string::npos) << hex;
    }
    // Over many draws single-digit bytes must appear, padded with "0".
    bool sawLowByte = false;
    for (int i = 0; i < 200 && !sawLowByte; ++i) sawLowByte = randomHex(8).find('0') != std::string::npos;
    EXPECT_TRUE(sawLowByte);
}

TEST(Identifiers, GenerateIdHasUuidShapeAndIsUnique) {
    std::string previous;
    for (int i = 0; i < 50; ++i) {
        std::string id = generateId();
        ASSERT_EQ(id.size(), 36u);
        // Dashes at 8, 13, 18 and 23 split the 36 characters into groups of 8, 4, 4, 4 and 12.
        for (size_t pos = 0; pos < id.size(); ++pos) {
            if (pos == 8 || pos == 13 || pos == 18 || pos == 23)
                EXPECT_EQ(id[pos], '-') << id;
            else
                EXPECT_NE(std::string("0123456789abcdef").find(id[pos]), std::string::npos) << id;
        }
        EXPECT_NE(id, previous);
        previous = id;
    }
}
