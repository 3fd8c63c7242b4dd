#!/usr/bin/env bash
# Installs a build as a package build does (into a staging folder, DESTDIR) and checks what lands there: the
# exact list of files, each completion script found and loaded the way its shell looks for it and completing
# a subcommand, and both desktop entries as desktop-file-validate reads them.
# Usage: packaging/install_test.sh BUILD_DIR
set -euo pipefail
build=${1:?"usage: install_test.sh BUILD_DIR"}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
stage=$scratch/stage
prefix=$stage/usr/local
export HOME=$scratch/home XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$HOME"
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

DESTDIR=$stage cmake --install "$build" --prefix /usr/local >"$scratch/install.log" 2>&1 ||
    { cat "$scratch/install.log" >&2; exit 1; }

expected='usr/local/bin/vorn
usr/local/bin/vorn-island
usr/local/etc/xdg/autostart/com.tessik.vorn.island.desktop
usr/local/lib/vorn-island/faces.so
usr/local/lib/vorn-island/keychain.so
usr/local/lib/vorn-island/sounds.so
usr/local/share/applications/com.tessik.vorn.island.desktop
usr/local/share/bash-completion/completions/vorn
usr/local/share/fish/vendor_completions.d/vorn.fish
usr/local/share/icons/hicolor/scalable/apps/com.tessik.vorn.island.svg
usr/local/share/zsh/vendor-completions/_vorn'
installed=$(cd "$stage" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort)
[[ "$installed" == "$expected" ]] ||
    fail "the installed files differ from the list (< expected, > installed):
$(diff <(echo "$expected") <(echo "$installed") || true)"
for program in vorn vorn-island; do
    [[ -x "$prefix/bin/$program" ]] || fail "bin/$program is not executable"
done
version=$("$prefix/bin/vorn" --version 2>&1) || fail "the installed vorn --version failed: $version"

# bash: bash-completion's loader finds the script under $XDG_DATA_DIRS by the command's name.
offered=$(XDG_DATA_DIRS=$prefix/share bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion vorn || exit 1
    function=$(complete -p vorn | sed -n "s/.* -F \([^ ]*\) .*/\1/p")
    COMP_WORDS=(vorn ses) COMP_CWORD=1 COMP_LINE="vorn ses" COMP_POINT=8
    "$function" vorn ses vorn
    printf "%s\n" "${COMPREPLY[@]}"' 2>&1) || true
[[ "$offered" == session ]] || fail "bash completed 'vorn ses' as '$offered'"

# zsh: compinit finds _vorn on $fpath (Debian's zsh has vendor-completions there) by its #compdef line, and
# Tab completes the line in an interactive shell on a terminal of its own.
cat >"$scratch/complete.zsh" <<EOF
zmodload zsh/zpty
zpty shell 'TERM=vt100 zsh -f -i'
zpty -w shell 'fpath=($prefix/share/zsh/vendor-completions \$fpath); autoload -Uz compinit; compinit -u -d $scratch/zcompdump'
zpty -w shell 'shown() { print -r -- "\$BUFFER" >$scratch/zsh-line; }; zle -N shown; bindkey "^T" shown; print -r -- RE""ADY'
zpty -r -m shell line '*READY*'
zpty -w -n shell \$'vorn ses\t\C-t'
for i in {1..200}; do [[ -s $scratch/zsh-line ]] && break; sleep 0.05; done
zpty -d shell
EOF
timeout 30 zsh -f "$scratch/complete.zsh" >"$scratch/zsh.log" 2>&1 || true
offered=$(cat "$scratch/zsh-line" 2>/dev/null || true)
[[ "$offered" == "vorn session " ]] || fail "zsh completed 'vorn ses' as '$offered' ($(cat "$scratch/zsh.log"))"

# fish: the script is loaded from fish/vendor_completions.d under $XDG_DATA_DIRS when the command vorn,
# found on PATH, is first completed.
offered=$(PATH=$prefix/bin:$PATH XDG_DATA_DIRS=$prefix/share fish -c "complete -C 'vorn ses' | cut -f1" 2>&1) || true
[[ "$offered" == session ]] || fail "fish completed 'vorn ses' as '$offered'"

# The launcher entry and the autostart entry: valid, and naming the installed program and icon.
for entry in share/applications etc/xdg/autostart; do
    file=$prefix/$entry/com.tessik.vorn.island.desktop
    [[ -f "$file" ]] || continue
    report=$(desktop-file-validate "$file" 2>&1) || fail "desktop-file-validate refused $entry: $report"
    [[ -z "$report" ]] || fail "desktop-file-validate on $entry: $report"
    exec_line=$(sed -n 's/^Exec=//p' "$file")
    [[ -x "$prefix/bin/${exec_line%% *}" ]] || fail "$entry runs '$exec_line', which is not in bin/"
    icon=$(sed -n 's/^Icon=//p' "$file")
    [[ -f "$prefix/share/icons/hicolor/scalable/apps/$icon.svg" ]] || fail "$entry shows the icon '$icon', which is not installed"
done

((failures == 0)) || exit 1
echo "install: $(echo "$installed" | wc -l) files, completions and desktop entries as expected"
