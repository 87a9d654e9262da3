/*
 * Builds the gallery with autocomplete on, unitary mode selected and context defaults loaded. The
 * four sender addresses are set first. It types "1" and Down into the address edit to open the
 * suggestion list, then saves the composed picture as controls_gallery.png in the build directory
 * and prints its path.
 */
#include "gallery.h"

#include <QApplication>
#include <QDir>
#include <QTest>
#include <gtest/gtest.h>

#include <iostream>

#include "generator/controls/ac_edit.h"
#include "generator/controls/app_state.h"
#include "generator/config/context_defaults.h"
#include "generator/config/context_record.h"
#include "platform/text/fixed_text.h"

namespace {

TEST(ControlsGallery, WritesAPictureOfEveryControl) {
    nv::controls::SetAutoCompleteEnabled(true);
    nv::controls::SetUnitaryModeSource([] { return true; });
    SetContextDefaults();
    for (int i = 0; i < 4; ++i) nv::CopyToField(g_Context.SenderCnx[i].Address, "192.168.1.20");
    nvtest::ControlsGallery gallery;
    gallery.show();
    QApplication::setActiveWindow(&gallery);
    // The window must be active before keyboard focus and the popup list behave as in use.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&gallery));
    gallery.addressEdit->setFocus();
    QTest::keyClicks(gallery.addressEdit, QStringLiteral("1"));
    QTest::keyClick(gallery.addressEdit, Qt::Key_Down);
    ASSERT_TRUE(gallery.addressEdit->m_SuggestionList.isVisible());

    const QImage img = gallery.Picture();
    const QString path = QDir(QStringLiteral(NV_BINARY_DIR)).filePath(QStringLiteral("controls_gallery.png"));
    ASSERT_TRUE(img.save(path));
    std::cout << "controls gallery: " << path.toStdString() << std::endl;
    EXPECT_GT(img.width(), 300);
    // Resets the unitary source installed at the start.
    nv::controls::SetUnitaryModeSource({});
}

}  // namespace
