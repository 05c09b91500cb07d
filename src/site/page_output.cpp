#include "site/page_output.h"

#include "core/output_file.h"
#include "model/collection.h"
#include "model/site_names.h"
#include "render/index_page.h"
#include "render/page_text.h"
#include "site/outputs.h"
#include "site/pictures.h"

namespace ears {

namespace {

// How many full pages waiting for their footers stay open; past them a
// page is opened again by its part's name for its footer.
constexpr std::size_t MAX_HELD_WAITING_PAGES = 64;

}  // namespace

bool page_output::write_page_header(int page) {
    output_target& target = run_.open_output(page_file_name(page), placement::page);
    // Without settings the page takes the place of the old file of its
    // name, which goes first; a part has a name of its own.
    if (!target.publishing()) (void)target.remove_old(run_.sys.files);
    page_ = &target;
    run_.narrate("Opening " + target.shown() + "\n");
    output_unit header;
    add_page_header(header, run_.settings, page, run_.sys.clock.now(), head_extra);
    return write_unit(run_, target, header);
}

bool page_output::begin_first_page() {
    if (!rows_held_) return write_page_header(1);
    held_begun_ = true;
    return true;
}

void page_output::say_closing(const output_target& page) { run_.narrate("Closing " + page.shown() + "\n"); }

bool page_output::write_page_footer(int page, bool page_follows) {
    say_closing(*page_);
    output_unit footer;
    add_page_footer(footer, run_.settings, page, page_->final_name(), page_follows);
    return write_unit(run_, *page_, footer);
}

bool page_output::begin_next_page() {
    if (run_.settings.from_file) {
        // Its footer waits until the number of pages is known. Its part
        // stays open, but only so many: a collection of any size must not
        // run out of descriptors.
        say_closing(*page_);
        if (full_pages_.size() >= MAX_HELD_WAITING_PAGES) set_part_aside(run_, *page_);
        else flush_part(run_, *page_);
        full_pages_.push_back(page_);
    } else if (!write_page_footer(page_count_, true)) {
        return false;
    }
    ++page_count_;
    // Begun once for this ear: should its row fail, the next ear goes on
    // the same page.
    page_begun_at_ = ear_count_;
    return write_page_header(page_count_);
}

bool page_output::begin_page_if_full(bool listed) {
    const int listed_so_far = ears_listed();
    const bool full = listed && listed_so_far > 0 && listed_so_far % EARS_PER_PAGE == 0 && page_begun_at_ != ear_count_;
    return !full || begin_next_page();
}

row_outcome page_output::write_ear_row(ear listed, file_handle* opened) {
    if (rows_held_) {
        page_count_ = page_of(static_cast<std::size_t>(ear_count_++), run_.settings.per_page);
        return row_outcome::listed;
    }
    // With settings a page is begun for the ear that is first on it, so
    // that no page is without a row.
    if (run_.settings.from_file && page_of(static_cast<std::size_t>(ear_count_), run_.settings.per_page) > page_count_ &&
        !begin_next_page())
        return row_outcome::run_ended;
    listed.number = ear_count_++;
    if (page_->publishing()) row_.keep_no_pieces();
    row_.clear();
    add_ear_row(row_, run_.settings, listed);
    write_unit_to_output(run_, *page_, opened != nullptr ? *opened : page_->writer(), row_);
    return row_outcome::listed;
}

bool page_output::write_site_footer(output_target& page, int number, int pages_in_all, bool page_follows,
                                    const ear_tally* summary) {
    output_unit footer;
    add_page_footer(footer, run_.settings, number, page.final_name(), page_follows, pages_in_all, summary, navigation);
    const bool written = write_unit(run_, page, footer);
    finish_output(run_, page);
    return written;
}

void page_output::close_last_page(const ear_tally& tally) {
    if (rows_held_) return;
    if (!run_.settings.from_file) {
        (void)write_page_footer(page_count_, false);
        page_->let_go_of_file();
        return;
    }
    for (std::size_t i = 0; i < full_pages_.size(); ++i) {
        (void)write_site_footer(*full_pages_[i], static_cast<int>(i) + 1, page_count_, true, nullptr);
    }
    say_closing(*page_);
    last_footer_written_ = write_site_footer(*page_, page_count_, page_count_, false,
                                             run_.settings.summary ? &tally : nullptr);
}

void page_output::write_held_pages(const collection& ears, const ear_tally& tally) {
    const auto per_page = static_cast<std::size_t>(run_.settings.per_page);
    const local_time now = run_.sys.clock.now();
    output_unit unit;
    unit.keep_no_pieces();
    bool written = true;
    for (int page = 1; page <= page_count_ && written && !run_.stopped(); ++page) {
        output_target& target = run_.open_output(page_file_name(page), placement::page);
        unit.clear();
        add_page_header(unit, run_.settings, page, now, head_extra, navigation);
        const std::size_t first = static_cast<std::size_t>(page - 1) * per_page;
        for (std::size_t at = first; at < ears.size() && at < first + per_page; ++at)
            add_ear_row(unit, run_.settings, ears.at(at));
        const bool last = page == page_count_;
        add_page_footer(unit, run_.settings, page, target.final_name(), !last, page_count_,
                        last && run_.settings.summary ? &tally : nullptr, navigation);
        written = write_unit_whole(run_, target, unit);
    }
    last_footer_written_ = written && !run_.stopped();
}

void page_output::complete(const ear_tally& tally) {
    // The way into the site goes up last, once page 1 is there; the
    // pictures the pages show first.
    if (whole() && run_.settings.index_page) {
        output_target& index = run_.open_output(std::string(INDEX_PAGE_NAME), placement::entrance);
        output_unit unit;
        add_index_page(unit, run_.settings, site_look);
        if (write_unit(run_, index, unit)) finish_output(run_, index);
    }
    if (whole()) write_missing_pictures(run_, tally);
    if (whole()) retire_pages_after(run_.publication, page_count_);
}

std::string page_output::published_text(const commit_outcome& done, std::string_view also) const {
    return count_text(page_count_, "page", "pages") + " of " + count_text(ears_listed(), "ear", "ears") +
           std::string(also) + " in " + run_.destination.shown() + "; " +
           count_text(static_cast<int>(done.retired.size()), "old page", "old pages") + " removed, " +
           count_text(done.pictures_placed, "picture", "pictures") + " added" +
           (done.unchanged > 0 ? ", " + count_text(done.unchanged, "file", "files") + " unchanged" : "") + "\n";
}

}  // namespace ears
