#!/usr/bin/env bash
# SPDX-License-Identifier: Apache-2.0
# The release's version as cmake/ReleaseVersion.cmake gives it, on small
# histories made here: at the newest changelog version's release commit
# (its tag, or the commit that wrote its heading), past it, with changed
# tracked files, in an unpacked source archive's tree (its VERSION file),
# in a tree without either, inside another project's checkout, in a
# shallow clone; and the date, the checkout commit's.
#   version_cases.sh RELEASE_VERSION_MODULE
set -uo pipefail

module=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0 cases=0
export GIT_CONFIG_NOSYSTEM=1 GIT_CONFIG_GLOBAL=/dev/null
export GIT_AUTHOR_NAME=Release GIT_AUTHOR_EMAIL=release@example.invalid
export GIT_COMMITTER_NAME=Release GIT_COMMITTER_EMAIL=release@example.invalid

changelog() { # version... (newest first)
    printf '# Changelog\n\n## [Unreleased]\n'
    printf '\n## [%s] - 2026-02-01\n' "$@"
}

# Commit number N is made at 1800000000 + N seconds.
commit() { # folder N message
    GIT_COMMITTER_DATE="@$((1800000000 + $2)) +0000" GIT_AUTHOR_DATE="@$((1800000000 + $2)) +0000" \
        git -C "$1" commit -qam "$3"
}

# A history: 1 writes 1.1.0, 2 changes code, 3 writes the 1.2.0 heading,
# 4 to 6 change code.
make_history() { # folder
    mkdir -p "$1"
    git -C "$1" init -q
    changelog 1.1.0 >"$1/CHANGELOG.md"
    echo one >"$1/code"
    git -C "$1" add CHANGELOG.md code
    commit "$1" 1 "1.1.0"
    echo two >"$1/code" && commit "$1" 2 "code"
    changelog 1.2.0 1.1.0 >"$1/CHANGELOG.md" && commit "$1" 3 "Cut 1.2.0"
    for n in 4 5 6; do
        echo "$n" >"$1/code" && commit "$1" "$n" "code $n"
    done
}

short() { # folder revision
    git -C "$1" rev-parse --short=7 "$2"
}

version_of() { # folder
    cmake -DBOOT_SETUP_VERSION_SOURCE_DIR="$1" -P "$module" 2>"$work/warnings"
}

check() { # name folder expected-version [expected-epoch]
    local output expected
    cases=$((cases + 1))
    output=$(version_of "$2")
    expected="version=$3"
    if [ -n "${4:-}" ]; then
        expected+=$'\n'"source_date_epoch=$4"
    else
        output=$(head -n 1 <<<"$output")
    fi
    if [ "$output" != "$expected" ]; then
        echo "FAIL: $1: got"$'\n'"$output"$'\n'"instead of"$'\n'"$expected"
        sed 's/^/  cmake: /' "$work/warnings"
        failures=$((failures + 1))
    fi
}

check_warns() { # name pattern
    grep -q "$2" "$work/warnings" || {
        echo "FAIL: $1: no warning matching '$2'"
        failures=$((failures + 1))
    }
}

base=$work/history
make_history "$base"
fresh() { # name: a copy of the history to change
    rm -rf "${work:?}/$1"
    cp -a "$base" "$work/$1"
    echo "$work/$1"
}

tree=$(fresh at_heading) && git -C "$tree" checkout -q HEAD~3
check at_the_commit_that_wrote_the_heading "$tree" 1.2.0 1800000003

tree=$(fresh past)
check three_commits_past_the_heading "$tree" "1.2.0+3.g$(short "$tree" HEAD)" 1800000006

tree=$(fresh tagged_later) && git -C "$tree" tag v1.2.0 HEAD~2
check a_tag_counts_instead_of_the_heading "$tree" "1.2.0+2.g$(short "$tree" HEAD)"

tree=$(fresh tagged_head) && git -C "$tree" tag -a -m 1.2.0 v1.2.0 HEAD
check an_annotated_tag_on_the_checkout "$tree" 1.2.0

tree=$(fresh date_edited)
sed -i 's/^## \[1.2.0\] - .*/## [1.2.0] - 2026-02-02/' "$tree/CHANGELOG.md" && commit "$tree" 7 "Date of 1.2.0"
check a_heading_date_edited_later_keeps_the_release_commit "$tree" "1.2.0+4.g$(short "$tree" HEAD)"

tree=$(fresh dirty) && echo changed >"$tree/code"
check changed_tracked_files_are_named "$tree" "1.2.0+3.g$(short "$tree" HEAD).dirty"

tree=$(fresh dirty_at_heading) && git -C "$tree" checkout -q HEAD~3 && echo changed >"$tree/code"
check changed_files_at_the_release_commit_are_named "$tree" "1.2.0+0.g$(short "$tree" HEAD).dirty"

tree=$(fresh untracked) && echo new >"$tree/untracked"
check an_untracked_file_changes_nothing "$tree" "1.2.0+3.g$(short "$tree" HEAD)"

tree=$(fresh newer_unreleased) && sed -i 's/^## \[Unreleased\]/&\n\n- Something./' "$tree/CHANGELOG.md" &&
    commit "$tree" 7 "Unreleased entry"
check an_unreleased_entry_is_a_commit_past "$tree" "1.2.0+4.g$(short "$tree" HEAD)"

tree=$work/archive && mkdir -p "$tree" && changelog 1.2.0 1.1.0 >"$tree/CHANGELOG.md" &&
    printf 'version=1.2.0+3.gabcdef1\nsource_date_epoch=1800000006\n' >"$tree/VERSION"
check an_unpacked_source_archive_keeps_its_version "$tree" 1.2.0+3.gabcdef1 1800000006

tree=$work/outer/inner && mkdir -p "$tree" && git -C "$work/outer" init -q && changelog 1.2.0 1.1.0 >"$tree/CHANGELOG.md" &&
    printf 'version=1.2.0\nsource_date_epoch=1800000003\n' >"$tree/VERSION" && git -C "$work/outer" add . &&
    commit "$work/outer" 9 "vendored"
check a_source_archive_inside_another_checkout_keeps_its_version "$tree" 1.2.0 1800000003
rm "$tree/VERSION"
check a_plain_copy_inside_another_checkout_has_the_changelog_version "$tree" 1.2.0
check_warns a_plain_copy_inside_another_checkout_has_the_changelog_version "neither a git checkout"

tree=$work/wrong_archive && mkdir -p "$tree" && changelog 1.2.0 1.1.0 >"$tree/CHANGELOG.md" &&
    printf 'version=1.1.9\nsource_date_epoch=1800000006\n' >"$tree/VERSION"
cases=$((cases + 1))
if version_of "$tree" >/dev/null; then
    echo "FAIL: a_version_file_of_another_version_is_refused: it was taken"
    failures=$((failures + 1))
fi

git clone -q --depth 1 "file://$base" "$work/shallow"
check a_shallow_clone_names_the_commit_only "$work/shallow" "1.2.0+g$(short "$work/shallow" HEAD)"
check_warns a_shallow_clone_names_the_commit_only "no release commit of 1.2.0"

if [ "$failures" -ne 0 ]; then
    echo "$failures of $cases cases failed"
    exit 1
fi
echo "passed: $cases cases"
