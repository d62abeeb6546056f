#include "engine/DocumentSettingsFactory.h"
#include "engine/Settings.h"

#include <gtest/gtest.h>

using namespace orvanta;

TEST(DocumentSettingsFactoryTest, EveryFeatureOnTrackChangesOffAndAFreshObjectEachTime)
{
    auto settings = DocumentSettingsFactory::defaultDocumentSettings();
    EXPECT_NE(settings, DocumentSettingsFactory::defaultDocumentSettings());
    const bool flags[] = { settings->systemPasteboardInEnabled(), settings->systemPasteboardOutEnabled(),
        settings->saveAsEnabled(), settings->savePdfEnabled(), settings->shareEnabled(), settings->openInEnabled(),
        settings->openPdfInEnabled(), settings->printingEnabled() };
    for (bool flag : flags)
        EXPECT_TRUE(flag);
    EXPECT_FALSE(settings->trackChangesFeatureAvailable());
    EXPECT_FALSE(settings->trackChangesFeatureEnabled());

    settings->enableAll(false);
    EXPECT_FALSE(settings->shareEnabled());
    EXPECT_FALSE(settings->printingEnabled()) << "the engine's own features follow too";
}
