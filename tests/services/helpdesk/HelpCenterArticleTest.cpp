#include "services/helpdesk/HelpCenterArticle.h"

#include <gtest/gtest.h>

using services::helpdesk::HelpCenterArticle;

TEST(HelpCenterArticleTest, ReadsTitledEntriesInOrderAndSkipsTheRest)
{
    auto articles = HelpCenterArticle::fromJson(R"([
        {"title": "One", "body": "First."},
        {"title": ""},
        {"body": "no title"},
        42,
        {"title": "Two"},
        {"title": 3}
    ])");
    ASSERT_EQ(articles.size(), 2u);
    EXPECT_EQ(articles[0].title, "One");
    EXPECT_EQ(articles[0].body, "First.");
    EXPECT_EQ(articles[1].title, "Two");
    EXPECT_EQ(articles[1].body, "");

    EXPECT_TRUE(HelpCenterArticle::fromJson("{ broken").empty());
    EXPECT_TRUE(HelpCenterArticle::fromJson(R"({"title": "not a list"})").empty());
}

TEST(HelpCenterArticleTest, TheProgramShipsArticles)
{
    auto articles = HelpCenterArticle::localArticles();
    ASSERT_FALSE(articles.empty());
    for (const auto& article : articles)
        EXPECT_FALSE(article.body.empty()) << article.title;
}
