#!/usr/bin/env bash
# A settings file that the app refuses is moved aside byte for byte, to
# Vexolund.settings.damaged, then .damaged-2, ... never over an earlier copy;
# the app says so in one line on stderr, starts with default settings and
# exits 0 on SIGINT. A good settings file stays where it is and is used.

source "$(dirname "$0")/../support/e2e-common.bash"

notice_text="is damaged or not as this program writes it"

# wait_for_notice: 0 once the app has printed its line about the settings
# file, 1 when it has not within 60 s or has gone.
wait_for_notice() {
    local deadline=$((SECONDS + 60))
    while [ $SECONDS -lt $deadline ]; do
        grep -qF "$notice_text" "$E2E_RUN/app.log" && return 0
        kill -0 "$E2E_APP_PID" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

aside_name() { if [ "$1" -eq 1 ]; then echo "$settings.damaged"; else echo "$settings.damaged-$1"; fi; }

cut_off_utf8() { e2e_write_settings && printf '\xe2\x82' >> "$settings"; }
doctype_entity() {
    printf '%s' '<?xml version="1.0"?><!DOCTYPE PROPERTIES [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;">]>' \
        '<PROPERTIES><VALUE name="lastStateFile" val="&b;"/></PROPERTIES>' > "$settings"
}
huge_filter_state() { e2e_write_settings "150000.$(head -c 200000 /dev/zero | tr '\0' A)"; }
binary_garbage() { head -c 3000 /dev/urandom > "$settings"; }

# Every kind in turn in the same HOME: each goes to the next free name and
# leaves the copies of the earlier ones as they were.
e2e_prepare_run damaged
settings="$(e2e_settings_file)"
kinds=(cut_off_utf8 doctype_entity huge_filter_state binary_garbage)
for i in "${!kinds[@]}"; do
    kind="${kinds[$i]}"
    n=$((i + 1))
    "$kind"
    cp "$settings" "$E2E_RUN/$kind.written"

    e2e_start_app headless
    wait_for_notice || e2e_fail "$kind: the app did not say that it refused the settings file"
    e2e_expect_running "$kind" || true
    e2e_stop_app
    cp "$E2E_RUN/app.log" "$E2E_RUN/$kind.log"

    aside="$(aside_name "$n")"
    cmp -s "$E2E_RUN/$kind.written" "$aside" || e2e_fail "$kind: $aside is not the refused file byte for byte"
    [ -e "$(aside_name $((n + 1)))" ] && e2e_fail "$kind: more than one copy was set aside"
    for ((earlier = 0; earlier < i; ++earlier)); do
        cmp -s "$E2E_RUN/${kinds[$earlier]}.written" "$(aside_name $((earlier + 1)))" \
            || e2e_fail "$kind: the copy of ${kinds[$earlier]} was changed"
    done

    lines="$(grep -cF "$notice_text" "$E2E_RUN/app.log" || true)"
    [ "$lines" -eq 1 ] || e2e_fail "$kind: the refusal was reported $lines times, not once"
    grep -F "$notice_text" "$E2E_RUN/app.log" | grep -qF "the settings file $settings is damaged" \
        || e2e_fail "$kind: the line does not name the settings file"
    grep -F "$notice_text" "$E2E_RUN/app.log" | grep -qF "moved to $aside " \
        || e2e_fail "$kind: the line does not name $aside"
done

# The settings written after the last refusal are taken as they are.
e2e_start_app headless
e2e_stop_app
grep -qF "$notice_text" "$E2E_RUN/app.log" && e2e_fail "the settings the app wrote itself were refused"
[ -e "$(aside_name 5)" ] && e2e_fail "the settings the app wrote itself were set aside"

# A good settings file with a saved state: its devices are opened, and
# nothing is moved or reported.
state="$("$E2E_TOOL" state drive=1)"
e2e_prepare_run good "$state"
settings="$(e2e_settings_file)"
e2e_start_app headless
e2e_wait_for_size "$E2E_RECORDING" $((E2E_RATE * 8)) 30 || e2e_fail "good: no audio came through the devices it names"
e2e_stop_app
grep -qF "$notice_text" "$E2E_RUN/app.log" && e2e_fail "good: the settings file was reported"
compgen -G "$settings.damaged*" > /dev/null && e2e_fail "good: the settings file was set aside"
[ "$(e2e_settings_value filterState)" = "$state" ] || e2e_fail "good: the saved state was not kept"

e2e_finish
