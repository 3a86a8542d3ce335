
# Hands the build this run uploaded to the app's internal TestFlight groups.

app_id = find_app("BUNDLE_ID is empty. Set the bundle id on the release target.")

build_id = uploaded_build(app_id)
if build_id is None:
    fail("The build did not finish processing in time. It will still appear in TestFlight once Apple is done.")

groups = call("GET", "/apps/%s/betaGroups" % app_id, {"limit": 200}) or []
internal = [g for g in groups if g.get("attributes", {}).get("isInternalGroup") is True]
if not internal:
    print("Uploaded to TestFlight. No internal tester group exists yet, so create one in App Store Connect "
          "to have testers notified automatically.")
    sys.exit(0)
for group in internal:
    call("POST", "/betaGroups/%s/relationships/builds" % group["id"], body={"data": [{"type": "builds", "id": build_id}]})
    print("Sent to TestFlight group: " + (group.get("attributes", {}).get("name") or group["id"]))
sys.exit(0)
