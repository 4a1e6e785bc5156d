// A tree for the front end's pages: the interface page fixture with the interface language set
// to English before each test and again after it.
#pragma once

#include <string>

#include "engine/io/translation_server.h"
#include "game/support/interface_page_fixture.h"

namespace velmora::test {

class FrontPageTest : public InterfacePageTest {
protected:
    void SetUp() override {
        engine::TranslationServer::process().set_locale("en");
        InterfacePageTest::SetUp();
    }
    void TearDown() override {
        InterfacePageTest::TearDown();
        engine::TranslationServer::process().set_locale("en");
    }

    std::string locale() const { return engine::TranslationServer::process().get_locale(); }
};

}  // namespace velmora::test
