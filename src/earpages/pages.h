// The run of earpages: it fills the web pages ears_zek1.htm,
// ears_zek2.htm, ... 200 ears a page (with settings, as many as the owner
// chose) and, with settings, publishes them whole at its end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/item_file.h"
#include "core/output_file.h"
#include "core/run_state.h"
#include "core/settings.h"
#include "core/system.h"
#include "earpages/page_name.h"
#include "earpages/page_text.h"
#include "earpages/pictures.h"

namespace ears {

// The ears of a page without settings.
constexpr int EARS_PER_PAGE = DEFAULT_PER_PAGE;

extern const char* const EARPAGES_USAGE_HEAD;

// The row writer of earpages: a row for an ear, a console note for
// anything else; answers whether it listed an ear.
bool write_ear_row(run_state& run, const item_block& block, const std::string& item_name,
                   file_handle& page);

// Begins the page named `name` in the outputs' folder (its old file, or
// with settings its part, removed first), which becomes the run's output.
// False when the page could not be opened: the run ends.
bool write_page_header(run_state& run, int page_count, const std::string& name, std::string_view head_extra = {});
// "Closing PAGE": the run's page is finished with its footer.
void say_closing(run_state& run);
// Without settings: the footer of the run's page, said as its closing.
// False when the page could not be opened: the run ends.
bool write_page_footer(run_state& run, int page, bool page_follows);

// One run of earpages: what it owns besides the run's own state, the steps
// it plugs into the scan, and with settings the publishing of the site.
struct page_run {
    explicit page_run(system_interface& sys);

    run_state run;
    int page_count = 1;  // the page being filled
    // Of a site with more than pages: what every page's head adds, set
    // before the first page, and the line that leads to the views, set
    // before the last page is closed.
    std::string head_extra;
    std::string navigation;

    // Once an item file has been found: page 1's header. False ends the run.
    bool begin_first_page();
    // When the next page is begun: without settings, between two items,
    // after the one that listed the 200th, 400th, ... ear; with settings,
    // just before the row of the ear that is to go on it, so that no page
    // is without a row.
    bool page_due_after(bool listed) const;
    bool page_due_before(const item_block& block) const;
    // The one place a page follows another: the full page's footer (with
    // settings, it waits for the number of pages) and the next page's
    // header, which becomes the run's output. False ends the run.
    bool begin_next_page();
    // After the last item: the last page's footer; with settings, every
    // page's footer (only now are all the pages known) and the summary.
    void close_last_page();
    // With settings, once the scan is over: a run that did its whole job
    // makes index.html and the pictures the pages show as parts, and
    // retires the pages left from an earlier, larger collection; nothing
    // then, or why nothing may be published ("the run failed", "no item
    // files").
    std::optional<std::string> prepare_publication();
    // The publication prepared and committed, and what it made said; any
    // other run removes its parts and says that nothing was published.
    void publish();
    // "2 pages of 270 ears[ALSO] in FOLDER; 1 old page removed, 3 pictures
    // added": what a commit published.
    std::string published_text(const commit_outcome& done, std::string_view also = {}) const;

private:
    // With settings, the pages before the one being filled, each a part
    // waiting for its footer.
    std::vector<output_target> full_pages_;
    bool first_page_begun_ = false;
    bool last_footer_written_ = false;
    // The number of the ear the page being filled was begun for; 0 before
    // the first break.
    int page_begun_at_ = 0;
    // The last ear listed was the 200th, 400th, ... and no page has been
    // begun since: the page is full.
    bool page_full() const;
};

// Returns the exit status (RUN_DONE, RUN_FAILED, RUN_BAD_SETTINGS).
int run_pages(system_interface& sys);

}  // namespace ears
