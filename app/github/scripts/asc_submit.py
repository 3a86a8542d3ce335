
# Submits the build this run uploaded for App Store review: attaches it to the editable version,
# sets the release type and phased release, then creates and sends the review submission.

EDITABLE_STATES = "PREPARE_FOR_SUBMISSION,DEVELOPER_REJECTED,REJECTED,METADATA_REJECTED"

app_id = find_app("BUNDLE_ID is empty — set the bundle id on the release target to auto-submit.")

versions = call("GET", "/apps/%s/appStoreVersions" % app_id, {
    "filter[platform]": PLATFORM,
    "filter[appStoreState]": EDITABLE_STATES,
    "limit": 1,
}) or []
if not versions:
    fail("No editable App Store version found. Create the version (with metadata) in App Store Connect first.")
version_id = versions[0]["id"]

build_id = uploaded_build(app_id)
if build_id is None:
    fail("Uploaded build did not finish processing in time.")
call("PATCH", "/appStoreVersions/%s" % version_id, body={"data": {
    "type": "appStoreVersions", "id": version_id,
    "relationships": {"build": {"data": {"type": "builds", "id": build_id}}},
}})

release_type = os.environ.get("RELEASE_TYPE", "").strip().upper()
release_date = os.environ.get("RELEASE_DATE", "").strip()
if release_type in ("MANUAL", "AFTER_APPROVAL", "SCHEDULED"):
    attributes = {"releaseType": release_type}
    if release_type == "SCHEDULED":
        if not release_date:
            fail("A scheduled release needs a date. Pick one in the app and release again.")
        attributes["earliestReleaseDate"] = release_date
    call("PATCH", "/appStoreVersions/%s" % version_id, body={"data": {
        "type": "appStoreVersions", "id": version_id, "attributes": attributes,
    }})
    print("Release type: " + release_type + (" at " + release_date if release_date else ""))

if os.environ.get("PHASED", "").strip().lower() == "true":
    response = call("POST", "/appStoreVersionPhasedReleases", body={"data": {
        "type": "appStoreVersionPhasedReleases",
        "attributes": {"phasedReleaseState": "INACTIVE"},
        "relationships": {"appStoreVersion": {"data": {"type": "appStoreVersions", "id": version_id}}},
    }}, check=False)
    if response.status_code < 300:
        print("Phased release is on.")
    elif response.status_code == 409:
        print("Phased release was already on for this version.")
    else:
        print("Could not turn on phased release (%s): %s" % (response.status_code, response.text))
        print("The release continues. Switch it on in App Store Connect if you still want it.")

submission = call("POST", "/reviewSubmissions", body={"data": {
    "type": "reviewSubmissions",
    "attributes": {"platform": PLATFORM},
    "relationships": {"app": {"data": {"type": "apps", "id": app_id}}},
}})
submission_id = submission["id"]
call("POST", "/reviewSubmissionItems", body={"data": {
    "type": "reviewSubmissionItems",
    "relationships": {
        "reviewSubmission": {"data": {"type": "reviewSubmissions", "id": submission_id}},
        "appStoreVersion": {"data": {"type": "appStoreVersions", "id": version_id}},
    },
}})
call("PATCH", "/reviewSubmissions/%s" % submission_id, body={"data": {
    "type": "reviewSubmissions", "id": submission_id, "attributes": {"submitted": True},
}})
print("Submitted for App Store review.")
sys.exit(0)
